// Double-byte character tests of the current code page. In a single-byte
// code page every test answers false and the search is a plain byte search.
// The hx names are those of libhx, the closed utility library this file stands in for.
#ifndef ZEF_HXPV_HX_MULTIBYTE_H
#define ZEF_HXPV_HX_MULTIBYTE_H

namespace zef {

bool hxIsMultiByteCharSet();
bool hxIsMultiByteLeadEx(const char* byte);
// The byte after the double-byte character that starts at lead (a lead byte
// followed by the terminator stands alone).
const char* hxMultiByteNextChar(const char* lead);
// The first occurrence of byte that is not the trail byte of a double-byte
// character, or null.
const char* hxMultiByteStrChr(const char* text, int byte);
char* hxMultiByteStrChr(char* text, int byte);
bool hxIsMultiByteLead(unsigned char byte);

}  // namespace zef

#endif
