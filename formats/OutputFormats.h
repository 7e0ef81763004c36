#pragma once
// The converter's output choices, taken from the format table: each
// writable format under each extension the table names a choice for.

#include <string>
#include <vector>

#include "formats/ImageFormats.h"

// One output choice: a format under one of its extensions.
struct OUTPUT_FORMAT_CHOICE {
  IMAGE_FORMAT format;
  const char* extension;  // "jpg"
  std::string text;       // "JPEG (*.JPG)"
};

// The choices in the table's order: "Windows Bitmap (*.BMP)", "Windows Device
// Independent Bitmap (*.DIB)", "CompuServe (*.GIF)", "PC Paintbrush (*.PCX)",
// "Macintosh PICT (*.PCT)", "TIFF (*.TIF)", "JPEG (*.JPG)", "Portable Network
// Graphics (*.PNG)", "Truevision Targa (*.TGA)".
std::vector<OUTPUT_FORMAT_CHOICE> OutputFormatChoices();
