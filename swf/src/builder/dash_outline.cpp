// The dashed outline of a shape: every edge cut into pieces by the dash pattern, drawn and left
// out in turn, as TFlashShape writes a dashed shape.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/numbers.h"
#include "swf/flash_shape.h"
#include "swf/swf_tools.h"

namespace swf {

namespace {

// The curve step: first parameter step, tries per piece, and the squared-chord tolerance.
constexpr double kFirstCurveStep = 0.02;
constexpr int kCurveTries = 100;
constexpr double kChordTolerance = 50;
// More pieces than any curve a shape can hold needs (2 x 65535 twips per axis in 1-pixel dashes);
// a walk that gets this far is stuck and finishes its curve in one piece.
constexpr int kMostCurvePieces = 20000;

std::int32_t Round(double value) { return platform::RoundToInt(value); }

class DashWriter {
 public:
  DashWriter(const std::vector<std::uint8_t>& pattern, TSWFShapeRecords& out) : pattern_(pattern), out_(out) {}

  // Called for the first style change of the outline when a fill copy stands before it: the
  // outline must start from a known point, not where the fill copy ended.
  void RequireMoveOnNextStyleChange() noexcept { forceMove_ = true; }

  void StyleChange(const TSWFStyleChangeRecord& source) {
    auto record = std::make_unique<TSWFStyleChangeRecord>();
    if (source.StateLineStyle && source.LineStyle != 0) {
      // The dashed edges neither open nor close a fill.
      lineStyle_ = source.LineStyle;
      record->SetLineStyle(source.LineStyle);
      record->SetFillStyle0(source.FillStyle0);
      record->SetFillStyle1(source.FillStyle0);
    }
    if (source.StateMoveTo) {
      penX_ = source.DeltaX;
      penY_ = source.DeltaY;
      record->SetMoveTo(penX_, penY_);
    } else if (forceMove_) {
      record->SetMoveTo(penX_, penY_);
    }
    forceMove_ = false;
    // A record without flags says nothing (and would be written as a move to the origin).
    if (record->StateLineStyle || record->StateMoveTo) out_.push_back(std::move(record));
  }

  void StraightEdge(std::int32_t dx, std::int32_t dy) {
    const double fx = dx, fy = dy;
    const auto length = static_cast<std::int64_t>(platform::RoundHalfEven(std::sqrt(fx * fx + fy * fy)));
    if (length > 0) {
      const double l = static_cast<double>(length);
      std::int64_t s = 0;
      while (s < length) {
        const std::int64_t piece = TakePiece();
        const bool cut = s + piece > length;
        const std::int64_t used = cut ? length - s : piece;
        if (draw_) {
          Line(Round(fx / l * static_cast<double>(used)), Round(fy / l * static_cast<double>(used)));
        } else {
          Gap(penX_ + Round(fx / l * static_cast<double>(s + used)), penY_ + Round(fy / l * static_cast<double>(s + used)));
        }
        if (cut) {
          carry_ = piece - used;  // the rest goes on in the same phase on the next edge
        } else {
          draw_ = !draw_;
        }
        s += used;
      }
    }
    penX_ += dx;
    penY_ += dy;
  }

  void CurvedEdge(const TSWFCurvedEdgeRecord& curve) {
    const double p1x = curve.ControlDeltaX, p1y = curve.ControlDeltaY;
    const double p2x = p1x + curve.AnchorDeltaX, p2y = p1y + curve.AnchorDeltaY;
    const double norm = p2x * p2x + p2y * p2y;
    if (norm == 0) {
      // A curve that ends where it starts has no length to walk: it stays undashed.
      out_.push_back(curve.Clone());
      return;
    }
    // The point at parameter t, relative to the edge start, and the derivative on one axis.
    const auto pointX = [&](double t) { return Round(t * (t * (p2x - 2 * p1x) + 2 * p1x)); };
    const auto pointY = [&](double t) { return Round(t * (t * (p2y - 2 * p1y) + 2 * p1y)); };
    const auto slope = [](double t, double a1, double a2) { return 2 * (t * (a2 - 2 * a1) + a1); };

    double t = 0, dt = kFirstCurveStep;
    std::int32_t cx = 0, cy = 0;
    for (int pieces = 0;; ++pieces) {
      if (pieces == kMostCurvePieces) {
        FinishCurve(static_cast<std::int32_t>(p2x) - cx, static_cast<std::int32_t>(p2y) - cy,
                    static_cast<std::int32_t>(p2x), static_cast<std::int32_t>(p2y));
        break;
      }
      const std::int64_t length = TakePiece();
      const double wanted = static_cast<double>(length) * static_cast<double>(length);
      double chord = wanted;
      double next = t;
      std::int32_t ex = cx, ey = cy;
      bool hasRest = false;
      std::int64_t rest = 0;
      for (int k = 1; k <= kCurveTries; ++k) {
        double delta = (wanted - chord) / norm;
        const double least = 0.01 / k;
        if (delta != 0 && std::abs(delta) < least) delta = std::copysign(least, delta);
        dt += delta;
        next = t + dt;
        hasRest = false;
        if (next > 1) {
          next = 1;
          const double left = std::hypot(p2x - cx, p2y - cy);
          rest = platform::RoundToInt(static_cast<double>(length) - left);
          hasRest = true;
        }
        ex = pointX(next);
        ey = pointY(next);
        const double ax = ex - cx, ay = ey - cy;
        chord = ax * ax + ay * ay;
        if (hasRest && chord > wanted) hasRest = false;
        if (std::abs(chord - wanted) < kChordTolerance) break;
      }
      const std::int32_t pieceX = ex - cx, pieceY = ey - cy;
      if (draw_) {
        const auto control = [&](double a1, double a2, std::int32_t span) {
          const double g0 = slope(t, a1, a2), g1 = slope(next, a1, a2);
          return g0 == g1 ? 0 : Round(g0 * (span - g1 * (next - t)) / (g0 - g1));
        };
        const std::int32_t controlX = control(p1x, p2x, pieceX);
        const std::int32_t controlY = control(p1y, p2y, pieceY);
        if (std::abs(pieceX) >= 20 && std::abs(pieceY) >= 20 && length >= 100 && controlX + controlY != 0) {
          out_.push_back(
              std::make_unique<TSWFCurvedEdgeRecord>(controlX, controlY, pieceX - controlX, pieceY - controlY));
        } else {
          Line(pieceX, pieceY);
        }
      } else {
        Gap(penX_ + ex, penY_ + ey);
      }
      const bool atEnd = next >= 1;
      t += dt;
      cx = ex;
      cy = ey;
      if (atEnd) {
        if (hasRest && rest > 0) {
          carry_ = rest;
        } else {
          draw_ = !draw_;
        }
        break;
      }
      draw_ = !draw_;
    }
    penX_ += static_cast<std::int32_t>(p2x);
    penY_ += static_cast<std::int32_t>(p2y);
  }

  void End() { out_.push_back(std::make_unique<TSWFEndShapeRecord>()); }

 private:
  // The next piece: what passed the previous edge's end first, else the next dash of the pattern.
  std::int64_t TakePiece() {
    if (carry_ > 0) {
      const std::int64_t piece = carry_;
      carry_ = 0;
      return piece;
    }
    const std::int64_t piece = pattern_[dashes_ % pattern_.size()] * std::int64_t{kTwipsPerPixel};  // dash lengths are whole pixels
    ++dashes_;
    return piece;
  }

  void Line(std::int32_t dx, std::int32_t dy) { out_.push_back(std::make_unique<TSWFStraightEdgeRecord>(dx, dy)); }

  void Gap(std::int32_t x, std::int32_t y) {
    auto record = std::make_unique<TSWFStyleChangeRecord>();
    record->SetLineStyle(lineStyle_);
    record->SetMoveTo(x, y);
    out_.push_back(std::move(record));
  }

  // The rest of a curve in one piece of the current phase.
  void FinishCurve(std::int32_t dx, std::int32_t dy, std::int32_t endX, std::int32_t endY) {
    if (draw_) {
      Line(dx, dy);
    } else {
      Gap(penX_ + endX, penY_ + endY);
    }
  }

  const std::vector<std::uint8_t>& pattern_;
  TSWFShapeRecords& out_;
  std::size_t dashes_ = 0;
  bool draw_ = true;
  std::int64_t carry_ = 0;
  std::int32_t penX_ = 0, penY_ = 0;
  std::uint16_t lineStyle_ = 0;
  bool forceMove_ = false;
};

}  // namespace

TSWFShapeRecords DashShapeRecords(const TSWFShapeRecords& records, const TFlashLineStyle& pattern,
                                  std::size_t fillStyleCount, bool closedOutline) {
  TSWFShapeRecords out;
  if (pattern.Count() == 0) {
    CopyShapeRecords(records, out);
    return out;
  }
  DashWriter writer(pattern.Entries(), out);
  if (fillStyleCount > 0 && closedOutline) {
    // The fill, drawn once without outline.
    for (const auto& record : records) {
      auto copy = record->Clone();
      if (copy->ShapeRecType() == TSWFShapeRecType::StyleChange) {
        auto& change = static_cast<TSWFStyleChangeRecord&>(*copy);
        if (change.StateLineStyle && change.LineStyle != 0) change.LineStyle = 0;
      }
      out.push_back(std::move(copy));
    }
    writer.RequireMoveOnNextStyleChange();
  }
  for (const auto& record : records) {
    switch (record->ShapeRecType()) {
      case TSWFShapeRecType::End:
        writer.End();
        break;
      case TSWFShapeRecType::StyleChange:
        writer.StyleChange(static_cast<const TSWFStyleChangeRecord&>(*record));
        break;
      case TSWFShapeRecType::StraightEdge: {
        const auto& edge = static_cast<const TSWFStraightEdgeRecord&>(*record);
        writer.StraightEdge(edge.DeltaX, edge.DeltaY);
        break;
      }
      case TSWFShapeRecType::CurvedEdge:
        writer.CurvedEdge(static_cast<const TSWFCurvedEdgeRecord&>(*record));
        break;
    }
  }
  return out;
}

}  // namespace swf
