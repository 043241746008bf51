#include "swf/font_reader.h"

#include <mutex>
#include <string>

#include "fonts/freetype_font_source.h"
#include "platform/numbers.h"
#include "swf/flash_shape.h"

namespace swf {
namespace {

// Guards the process-wide source pointer (the sources guard their own font libraries).
std::mutex sourceMutex;
std::shared_ptr<fonts::FontSource> currentSource;

// Guards the log function the program handed over.
std::mutex logMutex;
TSWFLogFunction logFunction;

void Log(const std::string& line) {
  std::lock_guard lock(logMutex);
  if (logFunction) logFunction(line);
}

std::shared_ptr<fonts::FontSource> InstalledFonts() {
  // Made once; a face that stands in for one not installed is noted in the program's log.
  static const std::shared_ptr<fonts::FontSource> installed = std::make_shared<fonts::FreeTypeFontSource>(Log);
  return installed;
}

// 16.16 to whole units: the whole part when exact, else the nearest with halves to even.
std::int32_t Whole(fonts::Fixed value) { return fonts::FixedToNearestInt(value); }

}  // namespace

std::shared_ptr<fonts::FontSource> GetFontSource() {
  std::lock_guard lock(sourceMutex);
  if (!currentSource) currentSource = InstalledFonts();
  return currentSource;
}

void SetFontSource(std::shared_ptr<fonts::FontSource> source) {
  std::lock_guard lock(sourceMutex);
  currentSource = std::move(source);
}

void SetLogFunction(TSWFLogFunction log) {
  std::lock_guard lock(logMutex);
  logFunction = std::move(log);
}

fonts::FontDescription DescribeFont(const fonts::FontSource& source, const TFontReadRequest& request) {
  fonts::FontDescription description;
  description.FaceName = std::string(request.Name);
  description.Charset = request.Charset;
  // An empty name would enumerate every family; it is left to the source's default face.
  if (!request.Name.empty()) {
    const std::vector<fonts::FontDescription> faces = source.EnumFaces(request.Name);
    if (!faces.empty()) description = faces.front();
  }
  description.Height = -kFontEmUnits;
  description.Weight = request.Bold ? fonts::kWeightBold : fonts::kWeightNormal;
  description.Italic = request.Italic;
  description.Quality = request.SmallText ? fonts::FontQuality::NonAntialiased : fonts::FontQuality::Antialiased;
  return description;
}

void ImportGlyphOutline(const fonts::GlyphOutline& outline, TFlashEdges& pen) {
  for (const fonts::OutlinePolygon& polygon : outline.Polygons) {
    pen.MoveTo(Whole(polygon.Start.X), Whole(polygon.Start.Y));
    for (const fonts::OutlineCurve& curve : polygon.Curves) {
      const auto& points = curve.Points;
      if (curve.Type == fonts::CurveType::Line || points.size() < 2) {
        // A spline record of one point has no control point: a straight line to it.
        for (const fonts::PointFx& point : points) pen.LineTo(Whole(point.X), Whole(point.Y));
        continue;
      }
      fonts::PointFx control = points.front();
      for (std::size_t i = 1; i < points.size(); ++i) {
        const fonts::PointFx& next = points[i];
        std::int32_t anchorX = 0, anchorY = 0;
        if (i + 1 == points.size()) {
          anchorX = Whole(next.X);
          anchorY = Whole(next.Y);
        } else {
          // The midpoint of two control points lies on the curve.
          anchorX = platform::RoundToInt((static_cast<double>(control.X) + next.X) / (2.0 * fonts::kFixedOne));
          anchorY = platform::RoundToInt((static_cast<double>(control.Y) + next.Y) / (2.0 * fonts::kFixedOne));
        }
        pen.CurveTo(Whole(control.X), Whole(control.Y), anchorX, anchorY);
        control = next;
      }
    }
    pen.CloseShape();
  }
  pen.Flip(false, true);
}

}  // namespace swf
