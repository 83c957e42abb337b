#pragma once

#include "app/data/network/api_client.h"

namespace app {

class Context;

// The API client's only interceptor. Despite its name it writes no log: it adds the session
// token and the fixed headers to each request, and tells the first 401 of a signed-in session
// (not the sign-in's, not the update check's) to SessionExpiry, after cancelling the requests
// in flight with the session's token.
class LoggingInterceptor : public ApiInterceptor {
 public:
  explicit LoggingInterceptor(Context& ctx) : ctx_(ctx) {}

  void onRequest(HttpRequest& request) override;
  void onError(const HttpRequest& request, const HttpResponse& response) override;

 private:
  Context& ctx_;
};

}  // namespace app
