#pragma once

namespace app::test {
// Whether the test process runs in a mount namespace of its own (storage_notice_main.cpp).
extern bool ownMountNamespace;
}  // namespace app::test
