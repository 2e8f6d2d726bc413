#pragma once
// A Wexan built in this process from the same code as the bundle, driven directly through its
// chain: the reference for what the bundle's process must produce.
#include <memory>

class ReferenceWexan
{
public:
  explicit ReferenceWexan(double sampleRate);
  ~ReferenceWexan();
  ReferenceWexan(const ReferenceWexan&) = delete;
  ReferenceWexan& operator=(const ReferenceWexan&) = delete;

  // The parameter set as a host change would set it, then OnParamChange.
  void SetNormalized(int paramIdx, double value);
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};
