#pragma once
// The image clipboard. Copy puts an image on the desktop's clipboard for
// other programs as PNG and as a BMP file ("image/bmp"); the PNG is made on
// a worker thread as soon as the image is copied, the BMP when a program asks
// for it, and the window never waits for either. Paste takes PNG first, then BMP (any
// header size the BMP reader knows), then whatever image the toolkit can
// read. "Is there an image" is kept in a cache that an asynchronous query
// of the clipboard's formats refreshes, so menus never wait on another
// program; the exact, blocking answer is there for the commands themselves.

#include <wx/dataobj.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/RasterImage.h"

// The formats offered and taken.
wxDataFormat PngClipboardFormat();
wxDataFormat BmpClipboardFormat();

// A data object with the image as PNG and BMP. The BMP is written straight
// into the toolkit's buffer at each request (a pass over the rows). The PNG
// is encoded on first request; EncodeAhead makes it on a worker thread at once, so that another
// program asking for it later finds it ready. The window never waits for the
// worker: a program asking before it is done gets a stored PNG (the rows
// uncompressed), which the worker makes first, or made at once.
class CImageDataObject : public wxDataObject {
 public:
  explicit CImageDataObject(const CRasterImage& image);
  ~CImageDataObject() override;
  void EncodeAhead();
  // Whether the PNG is made (by the worker or on request).
  bool IsPngReady() const;

  wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
  size_t GetFormatCount(Direction dir = Get) const override;
  void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
  size_t GetDataSize(const wxDataFormat& format) const override;
  bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
  bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

  // How often the PNG was encoded (tests: once at most), and how often a
  // stored PNG was handed out instead of the worker's.
  int GetEncodeCount() const { return m_encodes; }
  int GetStoredAnswerCount() const { return m_storedAnswers; }

  // The worker's result, shared with it: the worker may outlive the object.
  struct Ahead;
  // A stored PNG the worker made.
  struct StoredPng {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };

 private:
  // Takes the worker's PNG when it is done; whether the PNG is in hand.
  bool TakeAhead() const;
  const std::vector<uint8_t>& Bytes(const wxDataFormat& format) const;
  CRasterImage m_image;
  mutable std::vector<uint8_t> m_png;
  mutable int m_encodes = 0;
  mutable int m_storedAnswers = 0;
  // The size asked last was the stored PNG's: the bytes asked next are too.
  mutable bool m_storedAnswer = false;
  // The worker's stored PNG, when it had made it by then.
  mutable std::shared_ptr<const StoredPng> m_storedReady;
  std::shared_ptr<Ahead> m_ahead;
  // The copy of the image the worker reads (released on this thread).
  std::unique_ptr<CRasterImage> m_lent;
};

// Tests: every encoding worker calls the gate before it makes the stored PNG
// (storedMade false) and before it makes the compressed one (true), to hold
// it there; an empty function removes it.
void SetClipboardEncodingGate(std::function<void(bool storedMade)> gate);

// Puts the image on the clipboard; the program owns the clipboard until
// another program takes it or it is emptied. False when the clipboard
// cannot be opened or the image is empty.
bool PutImageOnClipboard(const CRasterImage& image);
// Whether the clipboard's content is the program's own image.
bool OwnsClipboardImage();
// Whether the PNG of the program's own clipboard image is made, so that
// another program asking for it gets it without a wait.
bool IsOwnClipboardPngReady();
// The image the program put on the clipboard (while it owns it), else empty.
CRasterImage GetOwnClipboardImage();
// The image on the clipboard (blocking: another program may have to answer);
// empty when there is none or it cannot be read.
CRasterImage ReadClipboardImage();
// Whether the clipboard holds an image, asked now (blocking).
bool QueryClipboardImage();
// The cached answer, for update handlers; RefreshClipboardCache asks the
// clipboard again without waiting (the answer arrives as an event).
bool IsClipboardImageCached();
void RefreshClipboardCache();
// Starts the periodic refresh of the cache (the main frame does this);
// StopClipboardWatch ends it.
void StartClipboardWatch(int periodMs = 500);
void StopClipboardWatch();
// Empties the clipboard of what the program put there. Another program's
// data cannot be taken away from it; false then.
bool EmptyOwnClipboard();
