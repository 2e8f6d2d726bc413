#pragma once
// One parameter of the plug-in: its range, step, shape and display, and its current value in real
// units. The value is stored atomically: the VST3 controller's calls read and write it on the
// main thread, outside the plug-in's lock, while the audio thread sets it from the host's
// automation. Everything else is fixed once the plug-in's constructor has initialised it.
#include <atomic>

class IParam
{
public:
  enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

  // Names, labels and groups are kept to this many characters.
  static constexpr int kMaxTextLen = 31;
  // GetDisplayForHost writes at most this many bytes, the terminating zero included.
  static constexpr int kDisplayLen = 128;

  IParam();

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", const char* group = "", double shape = 1.0);
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               const char* group = "");

  void SetShape(double shape);  // 0 leaves the shape as it is

  void Set(double value) { mValue.store(value, std::memory_order_relaxed); }
  void SetNormalized(double normalized);

  // Relaxed: the value is a self-contained number; nothing else is published along with it, and
  // every reader that needs a consistent set of values holds the plug-in's lock.
  double Value() const { return mValue.load(std::memory_order_relaxed); }

  double GetNormalized() const { return GetNormalized(Value()); }
  double GetNormalized(double nonNormalized) const;
  double GetNonNormalized(double normalized) const;

  // out must hold kDisplayLen bytes.
  void GetDisplayForHost(char* out, bool withDisplayText = true) const
  {
    GetDisplayForHost(Value(), false, out, withDisplayText);
  }
  void GetDisplayForHost(double value, bool normalized, char* out, bool withDisplayText = true) const;

  const char* GetNameForHost() const { return mName; }
  const char* GetLabelForHost() const { return mLabel; }
  const char* GetParamGroupForHost() const { return mParamGroup; }

  EParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalized() const { return GetNormalized(mDefault); }
  double GetShape() const { return mShape; }
  int GetPrecision() const { return mDisplayPrecision; }
  bool GetCanAutomate() const { return mCanAutomate; }

private:
  // What both kinds set alike: kind, texts, value and default, range and step.
  void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
            const char* label, const char* group);
  double ShapedRange(double normalized) const;

  EParamType mType;
  std::atomic<double> mValue;
  double mMin, mMax, mStep, mShape, mDefault;
  int mDisplayPrecision;
  bool mCanAutomate;
  char mName[kMaxTextLen + 1];
  char mLabel[kMaxTextLen + 1];
  char mParamGroup[kMaxTextLen + 1];
};
