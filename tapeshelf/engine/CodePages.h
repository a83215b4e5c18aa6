// The code pages of the catalogues as the shelf names them: the text kit's tables of the
// character each byte stands for, by which stored texts are matched byte by byte and converted.
#pragma once

#include "text/CodePages.h"

namespace tapeshelf {

using CodePageTable = text::CodePage;

// Windows Cyrillic 1251 (the texts of AVT catalogues); its one unassigned byte 0x98 stands
// for U+FFFD.
inline const CodePageTable& Ansi1251() { return text::kAnsi1251; }
// DOS Cyrillic 866 (the texts of TDR catalogues).
inline const CodePageTable& Oem866() { return text::kOem866; }

using text::ToUtf8;

}  // namespace tapeshelf
