// The kit's edit calls reach the host's component handler as beginEdit / performEdit / endEdit
// of the parameter with the same id (the editor's path into the host).
#include "plugin/Wexan.h"  // first: the plug-in's view of the controller headers

#include "tests/host/TestHost.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

using testhost::RecordingHandler;
using Edit = RecordingHandler::Edit;

TEST(EditGlue, EditsReachTheComponentHandler)
{
  Steinberg::Vst::HostApplication host;
  Wexan* plug = new Wexan(IPlugInstanceInfo());
  ASSERT_EQ(plug->initialize(&host), Steinberg::kResultOk);

  // Without a handler the edits go nowhere and the value still changes.
  plug->BeginInformHostOfParamChange(2);
  plug->SetParameterFromGUI(2, 0.25);
  plug->EndInformHostOfParamChange(2);
  EXPECT_EQ(plug->GetParam(2)->GetNormalized(), 0.25);

  RecordingHandler handler;
  ASSERT_EQ(plug->setComponentHandler(&handler), Steinberg::kResultOk);
  plug->BeginInformHostOfParamChange(2);
  plug->SetParameterFromGUI(2, 0.75);
  plug->EndInformHostOfParamChange(2);
  const std::vector<Edit> expected = {{Edit::kBegin, 2, 0.0}, {Edit::kPerform, 2, 0.75}, {Edit::kEnd, 2, 0.0}};
  EXPECT_EQ(handler.mEdits, expected);

  plug->terminate();
  EXPECT_EQ(handler.RefCount(), 1);
  plug->release();
}
