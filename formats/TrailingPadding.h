#pragma once
// Padding after a picture's data: bytes of one value over and over between
// the end of the data a reader decoded and the end of the file (or of an
// area that follows the data). Files moved by old transfers in blocks of 128
// bytes end in 0x1A bytes; some writers round files up with zeros. Such
// bytes are no damage, whatever their value and however many.
//
// A run of the padding's value may also end the data itself (a last pixel
// of that value), but only its last few bytes: when the run reaches further
// back, the decoder took bytes of that value for data, as it takes bytes of
// one value written over the end of the data (a zeroed sector), and the
// bytes left over are what such damage left, not padding. Where that limit
// lies is the reader's to say (what its last packet can hold).

#include <cstdint>

class CBufferedFile;

// The offset where the run of one byte value that ends at `end` begins, no
// earlier than `from`; its value in *value. `end` when from >= end, or when
// the bytes cannot be read.
int64_t FindTrailingRun(CBufferedFile* stream, int64_t from, int64_t end, uint8_t* value);

// Whether the file's bytes from `dataEnd` to `end` are padding after data
// that ends at `dataEnd`: none, or one value over and over, whose run may
// take in the data's bytes from `earliest` on but not the byte before it
// (see above; 0: no limit). The stream's position and error flag stay as
// they were.
bool IsPaddingAfterData(CBufferedFile* stream, int64_t dataEnd, int64_t end, int64_t earliest);
