#pragma once

#include <cstdint>

// The Win32 error numbers the simulated Windows side reports.
namespace host::platform::sim_error {

inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kInvalidAcl = 1336;
inline constexpr std::uint32_t kNotFound = 1168;  // ERROR_NOT_FOUND

}  // namespace host::platform::sim_error
