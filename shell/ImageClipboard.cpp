#include "shell/ImageClipboard.h"

#include <sys/resource.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/timer.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/MessageReport.h"
#include "base/ResultText.h"
#include "formats/ImageBytes.h"
#include "formats/PngCodec.h"
#include "imaging/Dib.h"

namespace {

// How a picture read from another program's clipboard data is named to the user.
const char kClipboardPictureName[] = "The picture on the clipboard";

// What the program put on the clipboard, while the clipboard still holds it
// (the toolkit destroys the data object when another program takes over or
// the clipboard is emptied).
CImageDataObject* g_owned = nullptr;
CRasterImage g_ownedImage;
bool g_cached = false;

// The toolkit's own bitmap format is "image/png" on this desktop, which the
// program reads itself: its bitmap object would decode the same bytes again
// through the toolkit's image handlers, which the program does not register.
bool AnyImageFormat(const std::function<bool(const wxDataFormat&)>& supports) {
  return supports(PngClipboardFormat()) || supports(BmpClipboardFormat()) ||
         supports(wxDataFormat("image/x-bmp")) || supports(wxDataFormat("image/x-MS-bmp"));
}

class CClipboardWatch : public wxEvtHandler {
 public:
  CClipboardWatch() : m_timer(this) {
    Bind(wxEVT_CLIPBOARD_CHANGED, &CClipboardWatch::OnFormats, this);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { RefreshClipboardCache(); });
  }
  void Start(int ms) { m_timer.Start(ms); }
  void Stop() { m_timer.Stop(); }
  void Ask() {
    if (!wxTheClipboard) return;
    wxTheClipboard->IsSupportedAsync(this);
  }

 private:
  void OnFormats(wxClipboardEvent& event) {
    g_cached = g_owned != nullptr || AnyImageFormat([&](const wxDataFormat& f) { return event.SupportsFormat(f); });
  }
  wxTimer m_timer;
};

CClipboardWatch& Watch() {
  static CClipboardWatch* watch = new CClipboardWatch;  // lives as long as the program
  return *watch;
}

std::vector<uint8_t> GetBytes(const wxDataFormat& format) {
  wxCustomDataObject data(format);
  if (!wxTheClipboard->IsSupported(format) || !wxTheClipboard->GetData(data)) return {};
  const auto* p = static_cast<const uint8_t*>(data.GetData());
  return std::vector<uint8_t>(p, p + data.GetSize());
}

}  // namespace

// By MIME type: the toolkit has no id of its own for PNG here.
wxDataFormat PngClipboardFormat() { return wxDataFormat("image/png"); }
wxDataFormat BmpClipboardFormat() { return wxDataFormat("image/bmp"); }

struct CImageDataObject::Ahead {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::vector<uint8_t> png;
  // The stored PNG, made first and kept until the PNG is done.
  std::shared_ptr<const StoredPng> stored;
};

namespace {
std::function<void(bool)> g_encodingGate;
}  // namespace

void SetClipboardEncodingGate(std::function<void(bool storedMade)> gate) { g_encodingGate = std::move(gate); }

CImageDataObject::CImageDataObject(const CRasterImage& image) : m_image(image) {}

namespace {

// The encoding worker's nice value (the window's is 0).
constexpr int kWorkerNice = 10;

// Images lent to workers by data objects that went before their worker was
// done. Image blocks are shared between copies with a count that only the
// main thread touches, so the worker reads the pixels through a copy that
// the main thread made and releases: here, once the worker is done. Never
// destroyed, so that a worker still running at exit reads nothing freed.
struct LentImage {
  std::shared_ptr<CImageDataObject::Ahead> ahead;
  std::unique_ptr<CRasterImage> image;
};
std::vector<LentImage>& LentImages() {
  static auto* lent = new std::vector<LentImage>;
  return *lent;
}

bool IsDone(CImageDataObject::Ahead& ahead) {
  const std::lock_guard<std::mutex> hold(ahead.lock);
  return ahead.done;
}

void ReleaseFinishedLoans() {
  std::erase_if(LentImages(), [](const LentImage& lent) { return IsDone(*lent.ahead); });
}

}  // namespace

void CImageDataObject::EncodeAhead() {
  if (m_ahead || !m_png.empty() || m_image.IsEmpty()) return;
  // The worker reads the pixels the image shares (a copy-on-write block is
  // never written while shared: an edit of the document makes its own), so
  // the copy costs the window nothing.
  m_lent = std::make_unique<CRasterImage>(m_image);
  m_ahead = std::make_shared<Ahead>();
  ++m_encodes;
  std::thread([ahead = m_ahead, image = static_cast<const CRasterImage*>(m_lent.get()), gate = g_encodingGate] {
    // Below the window and the programs reading the clipboard (the X server
    // among them): on few cores a busy encoder would otherwise delay keys.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    if (gate) gate(false);
    // First the stored PNG (a copy of the rows, in a few dozen milliseconds),
    // which a request that comes meanwhile takes instead of making its own
    // on the main thread; then the compressed one.
    auto stored = std::make_shared<StoredPng>();
    stored->size = StoredPngSize(*image);
    stored->bytes.reset(new (std::nothrow) uint8_t[stored->size]);  // written whole: no zero fill
    if (stored->bytes && WriteStoredPng(*image, stored->bytes.get(), stored->size)) {
      const std::lock_guard<std::mutex> hold(ahead->lock);
      ahead->stored = std::move(stored);
    }
    stored.reset();
    if (gate) gate(true);
    std::vector<uint8_t> png = EncodePngBytes(*image, true);
    std::shared_ptr<const StoredPng> done;
    const std::lock_guard<std::mutex> hold(ahead->lock);
    ahead->png = std::move(png);
    done = std::move(ahead->stored);  // freed here, unless a request still holds it
    ahead->done = true;
    ahead->finished.notify_all();
  }).detach();
}

bool CImageDataObject::IsPngReady() const {
  if (!m_png.empty()) return true;
  if (!m_ahead) return false;
  const std::lock_guard<std::mutex> hold(m_ahead->lock);
  return m_ahead->done;
}

CImageDataObject::~CImageDataObject() {
  if (m_lent && !IsDone(*m_ahead)) LentImages().push_back({m_ahead, std::move(m_lent)});
  ReleaseFinishedLoans();
  if (g_owned == this) {
    g_owned = nullptr;
    g_ownedImage.Free();
    g_cached = false;  // the next query of the formats tells again
  }
}

wxDataFormat CImageDataObject::GetPreferredFormat(Direction) const { return PngClipboardFormat(); }

size_t CImageDataObject::GetFormatCount(Direction dir) const { return dir == Get ? 2 : 0; }

void CImageDataObject::GetAllFormats(wxDataFormat* formats, Direction dir) const {
  if (dir != Get) return;
  formats[0] = PngClipboardFormat();
  formats[1] = BmpClipboardFormat();
}

bool CImageDataObject::TakeAhead() const {
  if (!m_png.empty()) return true;
  if (!m_ahead) return false;
  const std::lock_guard<std::mutex> hold(m_ahead->lock);
  if (!m_ahead->done) return false;
  m_png = std::move(m_ahead->png);
  return true;
}

const std::vector<uint8_t>& CImageDataObject::Bytes(const wxDataFormat& format) const {
  static const std::vector<uint8_t> none;
  if (format == PngClipboardFormat()) {
    if (!TakeAhead() && !m_ahead) {
      m_png = EncodePngBytes(m_image, true);
      ++m_encodes;
    }
    return m_png;
  }
  return none;
}

// A PNG asked for while the worker still encodes is answered at once with the
// stored PNG (the rows as they are, uncompressed): the worker's, which it
// makes first, or else one made straight into the toolkit's buffer at the
// speed of copying memory. Waiting for the worker would hold the window's
// event loop, and so every key and paint, for as long as the encoding takes
// on a busy machine, and pumping events meanwhile would let the clipboard
// change under the answer. The toolkit asks for the size and then for the
// bytes, one after the other: the size chooses the answer.
size_t CImageDataObject::GetDataSize(const wxDataFormat& format) const {
  m_storedAnswer = false;
  m_storedReady.reset();
  // A BMP is the rows turned to blue, green, red: written straight into the
  // toolkit's buffer when asked (one pass, nothing kept).
  if (format == BmpClipboardFormat()) return BmpFileSize(m_image);
  if (format == PngClipboardFormat() && !TakeAhead() && m_ahead) {
    m_storedAnswer = true;
    ++m_storedAnswers;
    {
      const std::lock_guard<std::mutex> hold(m_ahead->lock);
      m_storedReady = m_ahead->stored;
    }
    return m_storedReady ? m_storedReady->size : StoredPngSize(m_image);
  }
  return Bytes(format).size();
}

bool CImageDataObject::GetDataHere(const wxDataFormat& format, void* buffer) const {
  if (!buffer) return false;
  if (format == BmpClipboardFormat())
    return WriteBmpFile(m_image, static_cast<uint8_t*>(buffer), BmpFileSize(m_image));
  if (format == PngClipboardFormat() && m_storedAnswer) {
    m_storedAnswer = false;
    if (const auto ready = std::move(m_storedReady)) {
      std::memcpy(buffer, ready->bytes.get(), ready->size);
      return true;
    }
    return WriteStoredPng(m_image, static_cast<uint8_t*>(buffer), StoredPngSize(m_image));
  }
  const auto& bytes = Bytes(format);
  if (bytes.empty()) return false;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return true;
}

bool CImageDataObject::SetData(const wxDataFormat&, size_t, const void*) { return false; }

bool PutImageOnClipboard(const CRasterImage& image) {
  if (image.IsEmpty() || !wxTheClipboard->Open()) return false;
  auto* data = new CImageDataObject(image);
  const bool ok = wxTheClipboard->SetData(data);  // the clipboard owns the object now
  wxTheClipboard->Close();
  if (ok) {
    data->EncodeAhead();
    g_owned = data;
    g_ownedImage = image;
    g_cached = true;
  }
  return ok;
}

bool OwnsClipboardImage() { return g_owned != nullptr; }

bool IsOwnClipboardPngReady() { return g_owned && g_owned->IsPngReady(); }

CRasterImage GetOwnClipboardImage() { return g_owned ? g_ownedImage : CRasterImage(); }

CRasterImage ReadClipboardImage() {
  if (g_owned) return g_ownedImage;
  if (!wxTheClipboard->Open()) return {};
  CRasterImage image;
  if (const auto png = GetBytes(PngClipboardFormat()); !png.empty()) image = DecodePngBytes(png.data(), png.size());
  bool inPart = false;
  for (const char* bmp : {"image/bmp", "image/x-bmp", "image/x-MS-bmp"}) {
    if (!image.IsEmpty()) break;
    if (const auto bytes = GetBytes(wxDataFormat(bmp)); !bytes.empty())
      image = DecodeBmpBytes(bytes.data(), bytes.size(), &inPart);
  }
  // Another program's picture cut short or damaged is pasted as far as it
  // reads; the user is told.
  if (inPart && !image.IsEmpty()) ReportMessage(MESSAGE_WARNING, ReadInPartText(kClipboardPictureName, CReadInPart(true)));
  wxTheClipboard->Close();
  return image;
}

bool QueryClipboardImage() {
  if (g_owned) return true;
  if (!wxTheClipboard->Open()) return false;
  const bool available = AnyImageFormat([](const wxDataFormat& f) { return wxTheClipboard->IsSupported(f); });
  wxTheClipboard->Close();
  g_cached = available;
  return available;
}

bool IsClipboardImageCached() { return g_owned != nullptr || g_cached; }

void RefreshClipboardCache() { Watch().Ask(); }

void StartClipboardWatch(int periodMs) {
  Watch().Start(periodMs);
  Watch().Ask();
}

void StopClipboardWatch() { Watch().Stop(); }

bool EmptyOwnClipboard() {
  if (!g_owned) return false;
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();  // destroys the data object, which forgets the image
  wxTheClipboard->Close();
  g_owned = nullptr;
  g_ownedImage.Free();
  g_cached = false;
  RefreshClipboardCache();
  return true;
}
