/*
 * Sets up the standard program folders and a QProcess runner with its default start time-out.
 */
#include "app/logic/cmd/desktop_command_services.h"

namespace app {

DesktopCommandServices::DesktopCommandServices()
    : resolver(ProgramResolver::standard()), runner(std::make_shared<QtProcessRunner>()) {}

}  // namespace app
