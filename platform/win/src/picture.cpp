#include "win/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "win/drawing_image.h"
#include "win/files.h"
#include "win/paths.h"

namespace win {

struct StdPicture::Impl {
  short type = PICTYPE_NONE;
  OLE_HANDLE handle = 0;
  OLE_HANDLE palette = 0;
  int width = 0, height = 0;  // pixels
  bool own = false;
  std::string path;
  ~Impl() {
    if (!own) return;
    if (type == PICTYPE_ICON)
      DestroyIcon(static_cast<HICON>(handle));
    else
      DeleteObject(static_cast<HGDIOBJ>(handle));
  }
};

short StdPicture::Type() const { return d_ ? d_->type : PICTYPE_NONE; }
OLE_HANDLE StdPicture::Handle() const { return d_ ? d_->handle : 0; }
OLE_HANDLE StdPicture::hPal() const { return d_ ? d_->palette : 0; }
void StdPicture::SethPal(OLE_HANDLE palette) {
  if (d_) d_->palette = palette;
}
LONG StdPicture::Width() const { return PixelsToHimetric(PixelWidth()); }
LONG StdPicture::Height() const { return PixelsToHimetric(PixelHeight()); }
int StdPicture::PixelWidth() const { return d_ ? d_->width : 0; }
int StdPicture::PixelHeight() const { return d_ ? d_->height : 0; }
const std::string& StdPicture::Path() const {
  static const std::string empty;
  return d_ ? d_->path : empty;
}

LONG PixelsToHimetric(long long pixels) {
  long long n = pixels * 2540;
  return static_cast<LONG>(n >= 0 ? (n + 48) / 96 : -((-n + 48) / 96));
}

int HimetricToPixels(long long himetric) {
  long long n = himetric * 96;
  return static_cast<int>(n >= 0 ? (n + 1270) / 2540 : -((-n + 1270) / 2540));
}

namespace {

// An uncompressed .bmp file must hold all its rows (the image reader fills missing ones in).
bool BmpBitsComplete(const std::string& file) {
  if (file.size() < 14 + 40) return false;
  DWORD offBits = 0;
  BITMAPINFOHEADER h;
  std::memcpy(&offBits, file.data() + 10, 4);
  std::memcpy(&h, file.data() + 14, 40);
  if (h.biSize < 40) return true;  // the older header: left to the reader
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return true;
  long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  long long stride = ((static_cast<long long>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  return h.biWidth > 0 && stride > 0 && static_cast<long long>(offBits) + stride * height <= static_cast<long long>(file.size());
}

StdPicture Make(short type, HGDIOBJ handle, HPALETTE palette, int width, int height, bool own, std::string path) {
  auto d = std::make_shared<StdPicture::Impl>();
  d->type = type;
  d->handle = static_cast<OLE_HANDLE>(handle);
  d->palette = static_cast<OLE_HANDLE>(palette);
  d->width = width;
  d->height = height;
  d->own = own;
  d->path = std::move(path);
  return StdPicture(d);
}
}  // namespace

StdPicture CreatePictureFromBitmap(HBITMAP bitmap, HPALETTE palette, bool own) {
  BITMAP bm;
  if (GetObjectType(bitmap) != OBJ_BITMAP || GetObject(bitmap, sizeof bm, &bm) != sizeof bm) return StdPicture();
  return Make(PICTYPE_BITMAP, bitmap, palette, bm.bmWidth, bm.bmHeight, own, {});
}

StdPicture CreatePictureFromIcon(HICON icon, bool own) {
  QImage image = ImageOfIcon(icon);
  if (image.isNull()) return StdPicture();
  return Make(PICTYPE_ICON, icon, 0, image.width(), image.height(), own, {});
}

HRESULT ReadPictureFile(std::string_view path, PictureFileImage* out) {
  MappedPath mapped = MapPath(path);
  if (!mapped.ok) return CTL_E_PATHNOTFOUND;
  struct stat st;
  if (::stat(mapped.host.c_str(), &st) != 0) {
    if (errno == ENOTDIR) return CTL_E_PATHNOTFOUND;
    std::string folder = mapped.host.substr(0, mapped.host.find_last_of('/'));
    return folder.empty() || ::stat(folder.c_str(), &st) == 0 ? CTL_E_FILENOTFOUND : CTL_E_PATHNOTFOUND;
  }
  if (!S_ISREG(st.st_mode)) return CTL_E_FILENOTFOUND;
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) return CTL_E_FILENOTFOUND;
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray format = QImageReader::imageFormat(&buffer);
  static const QByteArray kFormats[] = {"bmp", "gif", "jpeg", "jpg", "ico", "cur", "png"};
  if (std::find(std::begin(kFormats), std::end(kFormats), format) == std::end(kFormats)) return CTL_E_INVALIDPICTURE;
  if (format == "bmp" && !BmpBitsComplete(bytes)) return CTL_E_INVALIDPICTURE;
  buffer.seek(0);
  QImageReader reader(&buffer, format);
  QImage image = reader.read();
  if (image.isNull()) return CTL_E_INVALIDPICTURE;
  out->image = std::move(image);
  out->icon = format == "ico" || format == "cur";
  out->path = FullPathName(path);
  if (out->path.empty()) out->path = std::string(path);
  out->host = mapped.host;
  return S_OK;
}

HRESULT OleLoadPictureFile(std::string_view path, StdPicture* out) {
  PictureFileImage file;
  if (HRESULT hr = ReadPictureFile(path, &file); hr != S_OK) return hr;
  HGDIOBJ h = file.icon ? CreateIconFromImage(file.image) : CreateBitmapFromImage(file.image);
  if (!h) return CTL_E_INVALIDPICTURE;
  *out = Make(file.icon ? PICTYPE_ICON : PICTYPE_BITMAP, h, 0, file.image.width(), file.image.height(), true,
              std::move(file.path));
  return S_OK;
}

}  // namespace win
