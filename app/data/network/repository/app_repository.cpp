#include "app/data/network/repository/app_repository.h"

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

namespace {

template <class Rp>
void dispatch(Rp&& result, const OnSuccess<Rp>& onSuccess, const OnError& onError) {
  if (!result.error) {
    if (onSuccess) onSuccess(std::move(result));
  } else if (onError) {
    onError(result);
  }
}

void loading(const OnLoading& onLoading) {
  if (onLoading) onLoading();
}

}  // namespace

AppRepository::AppRepository(Context& ctx) : ctx_(ctx), service_(ctx.get<AppService>()) {}

QCoro::Task<> AppRepository::login(LoginRq request, OnLoading onLoading,
                                   OnSuccess<LoginRp> onSuccess, OnError onError) {
  loading(onLoading);
  LoginRp result = co_await service_.login(std::move(request));
  if (!result.error) {
    const std::string token = result.token.value_or("");
    ctx_.get<ProcessValues>().setToken(token);
    ctx_.get<SharedStore>().setEncryptedToken(token);
    ctx_.get<ApiSession>().sessionExpiring = false;
  }
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::fetchDashboard(OnLoading onLoading, OnSuccess<LoginRp> onSuccess,
                                            OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.fetchDashboard(), onSuccess, onError);
}

QCoro::Task<> AppRepository::logout(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                                    OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.logout(), onSuccess, onError);
}

QCoro::Task<> AppRepository::appUpdate(AppUpdateRq request, OnLoading onLoading,
                                       OnSuccess<AppUpdateRp> onSuccess, OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.appUpdate(std::move(request)), onSuccess, onError);
}

QCoro::Task<> AppRepository::changePassword(ChangePasswordRq request, OnLoading onLoading,
                                            OnSuccess<ChangePasswordRp> onSuccess,
                                            OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.changePassword(std::move(request)), onSuccess, onError);
}

QCoro::Task<> AppRepository::refreshStatus(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                                           OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.refreshStatus(), onSuccess, onError);
}

QCoro::Task<> AppRepository::terminatedOtherSessions(OnLoading onLoading,
                                                     OnSuccess<JustMessageRp> onSuccess,
                                                     OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.terminatedOtherSessions(), onSuccess, onError);
}

QCoro::Task<> AppRepository::terminateExactSession(std::string sessionId, OnLoading onLoading,
                                                   OnSuccess<JustMessageRp> onSuccess,
                                                   OnError onError) {
  loading(onLoading);
  dispatch(co_await service_.terminateExactSession(std::move(sessionId)), onSuccess, onError);
}

QCoro::Task<> AppRepository::sendTrafficToServer(double up, double down, OnError onError,
                                                 OnSuccess<JustMessageRp> onSuccess) {
  dispatch(co_await service_.sendTrafficToServer(up, down), onSuccess, onError);
}

}  // namespace app
