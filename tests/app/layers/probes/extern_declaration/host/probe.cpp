// The tunnel logic calling into the application through a declaration of its own: no header of
// the application is opened.
int controllerCalls();

int probeCalls() { return controllerCalls(); }
