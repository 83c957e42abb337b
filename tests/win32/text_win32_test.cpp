// The host's own UTF-8/UTF-16 conversions agree with Windows' on valid text and on the
// handling of unpaired surrogates.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/text.h"

namespace host {
namespace {

// The first call has no buffer and only returns the length needed; the second fills the string.
// With an explicit size no terminator is counted. An empty text, or an unpaired surrogate under
// WC_ERR_INVALID_CHARS, gives length 0 and so an empty result.
std::string WindowsUtf8(const std::u16string& text, DWORD flags) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, flags, wide, size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, flags, wide, size, out.data(), length, nullptr, nullptr);
  return out;
}

std::u16string WindowsUtf16(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs whole.
  return std::u16string(out.begin(), out.end());
}

TEST(TextWin32, AgreesWithWindowsConversions) {
  const std::u16string samples[] = {
      u"tunnel.conf",
      u"C:\\Users\\\u0641\u0627\u0631\u0633\u06cc\\AppData\\Local",
      u"\u00e9\u20ac\U0001F600",
      std::u16string{u'a', 0xD83D, u'b'},
      std::u16string{0xDE00},
  };
  for (const auto& sample : samples) {
    const std::string lenient = Utf16ToUtf8(std::u16string_view(sample));
    // The string_view overload must replace an unpaired surrogate: a, 0xD83D, b becomes a, EF BF
    // BD, b. The pointer overload below must refuse the whole text and return an empty string.
    EXPECT_EQ(lenient, WindowsUtf8(sample, 0));
    EXPECT_EQ(Utf16ToUtf8(sample.c_str()), WindowsUtf8(sample, WC_ERR_INVALID_CHARS));
  }
  // The second sample has characters of two, three and four bytes; the last becomes the pair D83D
  // DE00.
  for (const std::string sample : {"tunnel.conf", "\xD9\x81\xE2\x82\xAC\xF0\x9F\x98\x80"}) {
    EXPECT_EQ(Utf8ToUtf16(sample), WindowsUtf16(sample));
  }
}

}  // namespace
}  // namespace host
