// The module as a host scans it: entry points, factory life, the two records, instance creation
// and the one reference count of an instance.
#include "tests/host/TestHost.h"

#include "plugin/WexanConfig.h"

#include "pluginterfaces/base/iupdatehandler.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using testhost::Module;
using testhost::Session;

namespace {

// Loads the built bundle the way a host does and checks its entry points, the factory's records
// and lifetime, and the creation and reference counting of instances. The helpers build the
// expected records with zero padding, so they can be compared with the factory's answers byte for
// byte. Each GetFactory call hands out a reference that the test must give back: while one is left
// the same factory is returned, and after the last release the next call starts a new one. That is
// why the tests end with release calls and often check the count they return.
void PutText(char8* field, size_t size, const char* text)
{
  // strncpy below writes at most size - 1 bytes, so the last byte is zero only because of this
  // line.
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// Reports each differing byte with its offset, which leads to the field that is wrong, where a
// single memcmp would only say that something differs. The casts to int make the values print as
// numbers instead of characters.
void ExpectSameBytes(const void* actual, const void* expected, size_t size)
{
  const auto* a = static_cast<const uint8_t*>(actual);
  const auto* e = static_cast<const uint8_t*>(expected);
  for (size_t i = 0; i < size; ++i)
    EXPECT_EQ(int(a[i]), int(e[i])) << "byte " << i;
}

// Writes each word with its highest byte first, whatever the machine's own byte order. For the
// third word the shifts 24, 16, 8 and 0 yield 0x43, 0x6f, 0x72 and 0x76, so bytes 8 to 11 read
// "Corv".
void PutClassId(TUID cid)
{
  const uint32 words[4] = {WEXAN_GUID_DATA1, WEXAN_GUID_DATA2, 0x436f7276 /* Corv */, 0x5765786e /* Wexn */};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b)
      cid[w * 4 + b] = static_cast<char>(words[w] >> (24 - 8 * b));
}

PFactoryInfo ExpectedFactoryInfo()
{
  // Needs no initializer: the text fields are zeroed in full by PutText and flags is assigned,
  // which covers the whole record.
  PFactoryInfo info;
  PutText(info.vendor, sizeof(info.vendor), "Corvellan");
  PutText(info.url, sizeof(info.url), WEXAN_MFR_URL);
  PutText(info.email, sizeof(info.email), WEXAN_MFR_EMAIL);
  info.flags = 16;
  return info;
}

PClassInfo2 ExpectedClassInfo()
{
  // The braces matter: vendor is not filled in below, so the expected record has that field all
  // zero.
  PClassInfo2 info{};
  PutClassId(info.cid);
  info.cardinality = 2147483647;
  PutText(info.category, sizeof(info.category), "Audio Module Class");
  PutText(info.name, sizeof(info.name), "Wexan");
  info.classFlags = 2;
  PutText(info.subCategories, sizeof(info.subCategories), "Fx");
  PutText(info.version, sizeof(info.version), "1.0.0");
  PutText(info.sdkVersion, sizeof(info.sdkVersion), "VST 3.6.12");
  return info;
}

// Loads the module anew for each test. A failed load is a fatal failure in SetUp, so the test body
// is skipped and no test runs with a null module.
class FactoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    module = Module::Load(testhost::DefaultBundlePath(), &error);
    ASSERT_TRUE(module) << error;
  }
  // Keeps the library loaded until the fixture is destroyed; whatever a test got from the factory
  // has to be released before that.
  std::unique_ptr<Module> module;
};

TEST_F(FactoryTest, RecordsAreByteForByteAndSurviveANewFactory)
{
  // The sizes equal the sums of the members, for instance 64 + 256 + 128 + 4 = 452, so the records
  // have no padding whose undefined bytes could upset the comparison.
  static_assert(sizeof(PFactoryInfo) == 452 && sizeof(PClassInfo2) == 440, "record layout");
  const PFactoryInfo expectedFactory = ExpectedFactoryInfo();
  const PClassInfo2 expectedClass = ExpectedClassInfo();
  // The second round runs on a factory built after the first one was destroyed.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    IPluginFactory* factory = module->GetFactory();
    ASSERT_TRUE(factory);
    PFactoryInfo info;
    // A byte the factory forgets to write stays 0xAB and fails against the expected record, even
    // in the padding behind a short text.
    std::memset(static_cast<void*>(&info), 0xAB, sizeof(info));
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    ExpectSameBytes(&info, &expectedFactory, sizeof(info));
    EXPECT_EQ(factory->countClasses(), 1);

    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
    PClassInfo2 ci2;
    std::memset(static_cast<void*>(&ci2), 0xAB, sizeof(ci2));
    ASSERT_EQ(factory2->getClassInfo2(0, &ci2), kResultOk);
    ExpectSameBytes(&ci2, &expectedClass, sizeof(ci2));
    EXPECT_EQ(factory2->getClassInfo2(1, &ci2), kInvalidArgument);
    factory2->release();

    PClassInfo ci;
    ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
    EXPECT_EQ(std::memcmp(ci.cid, expectedClass.cid, 16), 0);
    EXPECT_EQ(ci.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, "Wexan");
    EXPECT_EQ(factory->getClassInfo(-1, &ci), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    // Reaching 0 shows that the reference taken through IPluginFactory2 was on the same count and
    // has been returned. It also makes the next round start with a new factory.
    EXPECT_EQ(factory->release(), 0u);
  }
}

TEST_F(FactoryTest, ClassIdEndsWithMakerAndPluginCodes)
{
  IPluginFactory* factory = module->GetFactory();
  PClassInfo ci;
  ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
  EXPECT_EQ(std::string(ci.cid + 8, ci.cid + 16), "CorvWexn");
  // The first eight bytes hold the two configured words, highest byte first; they are checked here
  // directly, without the helper that builds the expected id.
  const uint32 w1 = WEXAN_GUID_DATA1, w2 = WEXAN_GUID_DATA2;
  for (int b = 0; b < 4; ++b)
  {
    EXPECT_EQ(uint8(ci.cid[b]), uint8(w1 >> (24 - 8 * b)));
    EXPECT_EQ(uint8(ci.cid[4 + b]), uint8(w2 >> (24 - 8 * b)));
  }
  factory->release();
}

TEST_F(FactoryTest, UnicodeClassInfo)
{
  IPluginFactory* factory = module->GetFactory();
  IPluginFactory3* factory3 = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)), kResultOk);
  PClassInfoW w;
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &w), kResultOk);
  const PClassInfo2 e = ExpectedClassInfo();
  EXPECT_EQ(std::memcmp(w.cid, e.cid, 16), 0);
  EXPECT_EQ(w.cardinality, e.cardinality);
  EXPECT_STREQ(w.category, "Audio Module Class");
  EXPECT_EQ(w.classFlags, 2u);
  EXPECT_STREQ(w.subCategories, "Fx");
  EXPECT_EQ(testhost::ToUtf8(w.name), "Wexan");
  EXPECT_EQ(testhost::ToUtf8(w.version), "1.0.0");
  EXPECT_EQ(testhost::ToUtf8(w.sdkVersion), "VST 3.6.12");
  // Looks at every character of the field, so text left behind a leading zero would fail too.
  for (char16 c : w.vendor)
    EXPECT_EQ(c, 0);
  EXPECT_EQ(factory3->getClassInfoUnicode(1, &w), kInvalidArgument);
  factory3->release();
  factory->release();
}

TEST_F(FactoryTest, OneFactoryWhileReferencesLast)
{
  IPluginFactory* first = module->GetFactory();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->addRef(), 2u);  // it started with one reference
  EXPECT_EQ(first->release(), 1u);
  // Asking again adds a reference to the living factory: the count goes from 1 to 2, so the
  // release through second returns 1 and the one through first returns 0.
  IPluginFactory* second = module->GetFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);

  // The pointer is not compared with the old one, since a new factory may be placed at the same
  // address. The count shows that it starts with a single reference again.
  IPluginFactory* fresh = module->GetFactory();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->countClasses(), 1);
  EXPECT_EQ(fresh->release(), 0u);
}

TEST_F(FactoryTest, CreateInstanceByInterface)
{
  IPluginFactory* factory = module->GetFactory();
  PClassInfo ci;
  ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
  struct Case
  {
    const char* name;
    // A TUID is an array and cannot be copied into a member by an initializer, so the row refers
    // to the interface's own constant.
    const TUID& iid;
    tresult result;
  } cases[] = {
    {"IComponent", IComponent::iid, kResultOk},
    {"IAudioProcessor", IAudioProcessor::iid, kResultOk},
    {"IEditController", IEditController::iid, kResultOk},
    {"IConnectionPoint", IConnectionPoint::iid, kNoInterface},
    {"IPluginFactory", IPluginFactory::iid, kNoInterface},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts as a non-null marker, so a null pointer after a refusal proves that the call cleared
    // it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(ci.cid, c.iid, &obj), c.result);
    if (c.result == kResultOk)
    {
      ASSERT_TRUE(obj);
      EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);  // the host holds the only reference
    }
    else
      EXPECT_EQ(obj, nullptr);
  }
  TUID otherClass = {};
  void* obj = reinterpret_cast<void*>(1);
  // An unknown class gets the same answer as a known class asked for an interface it lacks. Only
  // the missing output pointer below counts as an invalid argument.
  EXPECT_EQ(factory->createInstance(otherClass, IComponent::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->createInstance(ci.cid, IComponent::iid, nullptr), kInvalidArgument);
  factory->release();
}

TEST_F(FactoryTest, OneReferenceCountForEveryInterface)
{
  Session s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  struct Case
  {
    const char* name;
    const TUID& iid;
  } answered[] = {
    {"IComponent", IComponent::iid},         {"IAudioProcessor", IAudioProcessor::iid},
    {"IUnitInfo", IUnitInfo::iid},           {"IEditController", IEditController::iid},
    {"IEditController2", IEditController2::iid}, {"IPluginBase", IPluginBase::iid},
    {"FUnknown", FUnknown::iid},             {"IDependent", IDependent::iid},
  };
  PClassInfo ci;
  ASSERT_EQ(s.Factory()->getClassInfo(0, &ci), kResultOk);
  // Creation gives a count of 1, queryInterface makes it 2 and addRef 3. The releases then
  // alternate between the two pointers and must return 2, 1 and 0, which works only if both
  // interfaces share one count. The component pointer is not used after its release, as the object
  // lives on through face alone.
  for (const Case& c : answered)
  {
    SCOPED_TRACE(c.name);
    FUnknown* component = nullptr;
    ASSERT_EQ(s.Factory()->createInstance(ci.cid, IComponent::iid, reinterpret_cast<void**>(&component)), kResultOk);
    FUnknown* face = nullptr;
    ASSERT_EQ(component->queryInterface(c.iid, reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->addRef(), 3u);
    EXPECT_EQ(component->release(), 2u);
    EXPECT_EQ(face->release(), 1u);
    EXPECT_EQ(face->release(), 0u);  // destroyed through this interface
  }
  FUnknown* component = nullptr;
  ASSERT_EQ(s.Factory()->createInstance(ci.cid, IComponent::iid, reinterpret_cast<void**>(&component)), kResultOk);
  void* peer = reinterpret_cast<void*>(1);
  EXPECT_EQ(component->queryInterface(IConnectionPoint::iid, &peer), kNoInterface);
  EXPECT_EQ(peer, nullptr);
  // The refused query must not have taken a reference, so this single release already destroys the
  // instance.
  EXPECT_EQ(component->release(), 0u);
}

TEST_F(FactoryTest, ModuleEntryPointsNest)
{
  using Entry = bool (*)(void*);
  using Exit = bool (*)();
  auto moduleEntry = reinterpret_cast<Entry>(module->Symbol("ModuleEntry"));
  auto moduleExit = reinterpret_cast<Exit>(module->Symbol("ModuleExit"));
  auto bundleEntry = reinterpret_cast<Entry>(module->Symbol("bundleEntry"));
  auto bundleExit = reinterpret_cast<Exit>(module->Symbol("bundleExit"));
  // Stops the test here if an export is missing, since the calls below would otherwise go through
  // a null pointer.
  ASSERT_TRUE(moduleEntry && moduleExit && bundleEntry && bundleExit);
  int handle = 0;
  EXPECT_TRUE(bundleEntry(&handle));
  EXPECT_TRUE(bundleEntry(nullptr));
  EXPECT_TRUE(moduleEntry(&handle));
  EXPECT_TRUE(bundleExit());
  EXPECT_TRUE(moduleExit());
  // The loader's own entry is still open: the factory keeps working.
  IPluginFactory* factory = module->GetFactory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->countClasses(), 1);
  factory->release();
}

}  // namespace
