/*
 * Fills each value from SharedStore on first read and then answers from memory. The token, base
 * address and DNS setters change memory alone, so storing those is the caller's step; the two VPN
 * flag setters also write through to the store.
 */
#include "app/data/storage/process_values.h"

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"

namespace app {

const std::string& ProcessValues::token() {
  if (!token_) token_ = ctx_.get<SharedStore>().getEncryptedToken();
  return *token_;
}

void ProcessValues::setToken(std::string value) {
  // Compared before the move, since value is empty-handed afterwards. A first setToken before any
  // token() counts as a change even if the store holds the same text; loading in token() does not
  // count.
  if (!token_ || *token_ != value) sessions_->fetch_add(1);
  token_ = std::move(value);
}

const std::string& ProcessValues::remoteBase() {
  if (!remoteBase_) remoteBase_ = ctx_.get<SharedStore>().getRemoteBaseUrl();
  return *remoteBase_;
}

void ProcessValues::setRemoteBase(std::string value) { remoteBase_ = std::move(value); }

const std::string& ProcessValues::selectedDns() {
  if (!selectedDns_) selectedDns_ = ctx_.get<SharedStore>().getSelectedDns();
  return *selectedDns_;
}

void ProcessValues::setSelectedDns(std::string value) { selectedDns_ = std::move(value); }

bool ProcessValues::isConnectedToForceVpn() {
  if (!forceVpn_) forceVpn_ = ctx_.get<SharedStore>().isConnectedToForceVpn();
  return *forceVpn_;
}

bool ProcessValues::isConnectedNormalVpn() {
  if (!normalVpn_) normalVpn_ = ctx_.get<SharedStore>().isConnectedNormalVpn();
  return *normalVpn_;
}

void ProcessValues::setIsConnectedToForceVpn(bool value) {
  forceVpn_ = value;
  ctx_.get<SharedStore>().setIsConnectedToForceVpn(value);
}

void ProcessValues::setIsConnectedNormalVpn(bool value) {
  normalVpn_ = value;
  ctx_.get<SharedStore>().setIsConnectedNormalVpn(value);
}

}  // namespace app
