#include "shell/PathText.h"

#include <wx/strconv.h>

#include "base/ShownName.h"

namespace {

const wxMBConvUTF8& LosslessConv() {
  static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return conv;
}

}  // namespace

wxString ShownText(const std::string& bytes) { return wxString::FromUTF8(ShownName(bytes)); }

wxString PathToWx(const std::string& path) {
  if (path.empty()) return wxString();
  return wxString(path.data(), LosslessConv(), path.size());
}

std::string PathFromWx(const wxString& path) {
  if (path.empty()) return std::string();
  const wxCharBuffer bytes = path.mb_str(LosslessConv());
  return std::string(bytes.data(), bytes.length());
}
