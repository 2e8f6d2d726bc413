#include "kit/IPlug/IParam.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void CopyText(char* dst, const char* src)
{
  std::snprintf(dst, IParam::kMaxTextLen + 1, "%s", src ? src : "");
}

bool IsInteger(IParam::EParamType type)
{
  return type == IParam::kTypeBool || type == IParam::kTypeInt || type == IParam::kTypeEnum;
}

}  // namespace

IParam::IParam()
  : mType(kTypeNone), mValue(0.0), mMin(0.0), mMax(1.0), mStep(1.0), mShape(1.0), mDefault(0.0),
    mDisplayPrecision(0), mCanAutomate(true), mName(), mLabel(), mParamGroup()
{
}

void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, const char* group)
{
  mType = type;
  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mParamGroup, group);
  Set(defaultVal);
  mDefault = defaultVal;
  mMin = minVal;
  // A range narrower than one step would make the normalised mapping degenerate.
  mMax = std::fmax(maxVal, minVal + step);
  mStep = step;
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, const char* group, double shape)
{
  Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, group);
  SetShape(shape);

  // As many decimals as the step needs, up to six.
  mDisplayPrecision = 6;
  double scaled = step;
  for (int k = 0; k <= 6; ++k)
  {
    if (std::isfinite(scaled) && std::floor(scaled) == scaled)
    {
      mDisplayPrecision = k;
      break;
    }
    scaled *= 10.0;
  }
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     const char* group)
{
  Init(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label, group);
  mShape = 1.0;
  mDisplayPrecision = 0;
}

void IParam::SetShape(double shape)
{
  if (shape != 0.0) mShape = shape;
}

double IParam::ShapedRange(double normalized) const
{
  const double shaped = mShape == 1.0 ? normalized : std::pow(normalized, mShape);
  return (mMax - mMin) * shaped;
}

void IParam::SetNormalized(double normalized)
{
  double v = mMin + ShapedRange(normalized);
  if (IsInteger(mType)) v = std::floor(v / mStep + 0.5) * mStep;
  // Bounded above only: the host's values are meant to lie in [0, 1].
  if (v > mMax) v = mMax;
  Set(v);
}

double IParam::GetNormalized(double nonNormalized) const
{
  double v = nonNormalized;
  if (v < mMin)
    v = mMin;
  else if (v > mMax)
    v = mMax;
  const double n = (v - mMin) / (mMax - mMin);
  return mShape == 1.0 ? n : std::pow(n, 1.0 / mShape);
}

double IParam::GetNonNormalized(double normalized) const
{
  return mMin + ShapedRange(normalized);
}

void IParam::GetDisplayForHost(double value, bool normalized, char* out, bool /*withDisplayText*/) const
{
  if (!out) return;
  // No parameter of this plug-in has display texts, so the number is all there is to show.
  const double v = normalized ? GetNonNormalized(value) : value;
  if (mDisplayPrecision > 0)
  {
    std::snprintf(out, kDisplayLen, "%.*f", mDisplayPrecision, v);
  }
  else if (v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0)
  {
    std::snprintf(out, kDisplayLen, "%d", static_cast<int>(v));
  }
  else
  {
    // Beyond int (or not a number): still truncated towards zero, without the undefined cast.
    std::snprintf(out, kDisplayLen, "%.0f", std::trunc(v));
  }
}
