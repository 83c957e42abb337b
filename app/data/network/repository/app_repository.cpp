/*
 * Wraps the service's account requests in callbacks. Apart from the traffic report, each operation
 * calls onLoading at once, awaits the service's task and hands the result to dispatch, which picks
 * the success or the error callback by the result's error flag. Login alone does more: it stores
 * the session token between the answer and the callback. Request data and callbacks are taken by
 * value, so they live in the coroutine's frame for as long as the request runs.
 */
#include "app/data/network/repository/app_repository.h"

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

namespace {

// Rp is deduced from both the result and onSuccess, so the result must be passed with std::move:
// an lvalue would deduce a reference type and not compile. An empty callback is skipped and the
// outcome is dropped.
template <class Rp>
void dispatch(Rp&& result, const OnSuccess<Rp>& onSuccess, const OnError& onError) {
  if (!result.error) {
    if (onSuccess) onSuccess(std::move(result));
  } else if (onError) {
    // Passed as a const BaseModel&, so the handler sees the common part of whichever result type
    // came.
    onError(result);
  }
}

// Runs synchronously, before the service is called, so the caller can show its progress state
// without waiting for the network.
void loading(const OnLoading& onLoading) {
  if (onLoading) onLoading();
}

}  // namespace

// Each operation names the service's task before awaiting it. Coroutine rule: see the README,
// "Developers".
AppRepository::AppRepository(Context& ctx) : ctx_(ctx), service_(ctx.get<AppService>()) {}

QCoro::Task<> AppRepository::login(LoginRq request, OnLoading onLoading,
                                   OnSuccess<LoginRp> onSuccess, OnError onError) {
  loading(onLoading);
  // The repository is a controller's member and may go while the request runs; the Context
  // stays, so only it is used after the await.
  Context& ctx = ctx_;
  // service_ is a member, so it is read here, before the await, and not after it.
  QCoro::Task<LoginRp> calling = service_.login(std::move(request));
  LoginRp result = co_await std::move(calling);
  // The session state changes only on success; a refused login leaves the earlier token and flag
  // untouched.
  if (!result.error) {
    // A successful answer without a token stores an empty one, which replaces the previous token
    // in both places.
    const std::string token = result.token.value_or("");
    // The token goes to the process values and to the encrypted store before dispatch runs, so a
    // request started from onSuccess already finds it.
    ctx.get<ProcessValues>().setToken(token);
    ctx.get<SharedStore>().setEncryptedToken(token);
    ctx.get<ApiSession>().sessionExpiring = false;
  }
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::fetchDashboard(OnLoading onLoading, OnSuccess<LoginRp> onSuccess,
                                            OnError onError, std::string heldDigest) {
  loading(onLoading);
  QCoro::Task<LoginRp> calling = service_.fetchDashboard(std::move(heldDigest));
  LoginRp result = co_await std::move(calling);
  // Moved through to the callback, so a large dashboard is not copied on its way. Nothing of it is
  // stored here, not even a token in the LoginRp.
  dispatch(std::move(result), onSuccess, onError);
}

// Only sends the request and reports the answer: the token that login stored is not cleared in
// this method.
QCoro::Task<> AppRepository::logout(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                                    OnError onError) {
  loading(onLoading);
  QCoro::Task<JustMessageRp> calling = service_.logout();
  JustMessageRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::appUpdate(AppUpdateRq request, OnLoading onLoading,
                                       OnSuccess<AppUpdateRp> onSuccess, OnError onError) {
  loading(onLoading);
  QCoro::Task<AppUpdateRp> calling = service_.appUpdate(std::move(request));
  AppUpdateRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::changePassword(ChangePasswordRq request, OnLoading onLoading,
                                            OnSuccess<ChangePasswordRp> onSuccess,
                                            OnError onError) {
  loading(onLoading);
  QCoro::Task<ChangePasswordRp> calling = service_.changePassword(std::move(request));
  ChangePasswordRp result = co_await std::move(calling);
  // After the await only the local result and the callbacks are used, so the repository may
  // already be gone; the other operations without stored state rely on the same.
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::refreshStatus(OnLoading onLoading, OnSuccess<JustMessageRp> onSuccess,
                                           OnError onError) {
  loading(onLoading);
  QCoro::Task<JustMessageRp> calling = service_.refreshStatus();
  JustMessageRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::terminatedOtherSessions(OnLoading onLoading,
                                                     OnSuccess<JustMessageRp> onSuccess,
                                                     OnError onError) {
  loading(onLoading);
  QCoro::Task<JustMessageRp> calling = service_.terminatedOtherSessions();
  JustMessageRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

QCoro::Task<> AppRepository::terminateExactSession(std::string sessionId, OnLoading onLoading,
                                                   OnSuccess<JustMessageRp> onSuccess,
                                                   OnError onError) {
  loading(onLoading);
  QCoro::Task<JustMessageRp> calling = service_.terminateExactSession(std::move(sessionId));
  JustMessageRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

// Meant to run unnoticed: there is no loading step, and with both callbacks empty the answer is
// ignored.
QCoro::Task<> AppRepository::sendTrafficToServer(double up, double down, OnError onError,
                                                 OnSuccess<JustMessageRp> onSuccess) {
  QCoro::Task<JustMessageRp> calling = service_.sendTrafficToServer(up, down);
  JustMessageRp result = co_await std::move(calling);
  dispatch(std::move(result), onSuccess, onError);
}

}  // namespace app
