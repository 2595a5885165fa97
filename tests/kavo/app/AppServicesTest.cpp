// The application's sound services and its image registries as the
// application object serves them.
#include "AppTestSupport.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/sound/SoundStandIn.h"

namespace {

using kavo_test::TestApp;

class AppServices : public kavo_test::ScriptedPlatformTest {};

// Mutes are counted: two Mutes need two Unmutes. While muted, both devices sit at 0, but volume
// changes are still stored in the app and reach the devices on the last unmute.
TEST_F(AppServices, CountedMuteSilencesBothVolumesUntilTheLastUnmute) {
  TestApp app;
  app.soundManager = std::make_unique<Kavo::DSoundManager>(nullptr, false);
  app.musicInterface = std::make_unique<Kavo::BassMusicInterface>(nullptr);
  app.SetMusicVolume(0.85);
  app.SetSfxVolume(0.85);

  // An unmute with nothing muted must leave the count at 0; otherwise the Mute pair below would
  // need a third unmute.
  app.Unmute(false);
  EXPECT_EQ(app.muteCount, 0) << "unmuting with nothing muted changes nothing";
  EXPECT_DOUBLE_EQ(app.musicInterface->GetVolume(), 0.85);

  // Two mutes and one unmute leave the count at 1, so both devices stay at 0.
  app.Mute(true);
  app.Mute(true);
  app.Unmute(true);
  EXPECT_TRUE(app.IsMuted());
  EXPECT_DOUBLE_EQ(app.musicInterface->GetVolume(), 0.0);
  EXPECT_DOUBLE_EQ(app.soundManager->GetVolume(), 0.0);

  // While muted the new music volume is only stored; the final unmute then sends 0.5 to the music
  // and the earlier 0.85 to the sound manager.
  app.SetMusicVolume(0.5);
  EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
  EXPECT_DOUBLE_EQ(app.musicInterface->GetVolume(), 0.0) << "muted music stays silent";
  app.Unmute(true);
  EXPECT_FALSE(app.IsMuted());
  EXPECT_DOUBLE_EQ(app.musicInterface->GetVolume(), 0.5);
  EXPECT_DOUBLE_EQ(app.soundManager->GetVolume(), 0.85);

  // The master volume is the sound manager's own and leaves sfxVolume alone.
  app.SetMasterVolume(0.3);
  EXPECT_DOUBLE_EQ(app.GetMasterVolume(), 0.3);
  EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.85);
}

TEST_F(AppServices, SoundsPlayOnceWhenLoadedAndNothingHappensWithoutAManager) {
  TestApp app;
  // Without a sound manager, playing does nothing and the master volume has nowhere to go, so it
  // reads back 0.0 instead of 0.5.
  app.PlaySoundById(3);  // no sound manager yet: nothing to do
  app.SetMasterVolume(0.5);
  EXPECT_DOUBLE_EQ(app.GetMasterVolume(), 0.0);

  app.soundManager = std::make_unique<Kavo::DSoundManager>(nullptr, false);
  // Only id 3 is loaded, so only the plain and the panned play of it are recorded.
  app.soundManager->LoadSound(3);
  app.PlaySoundById(3);
  app.PlaySoundByIdPanned(3, -0.5);
  app.PlaySoundById(4);  // no sound under this id
  const auto& played = app.soundManager->mPlayed;
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].id, 3);
  EXPECT_FALSE(played[0].looping);
  EXPECT_DOUBLE_EQ(played[1].pan, -0.5);
  EXPECT_TRUE(app.soundManager->mChannels.empty()) << "each instance released itself when finished";
}

// Shared-image names are matched without regard to case, so "!work" and "!WORK" give the same
// image. Dropping the last handle only sets the purge flag; the next UpdateTick removes the image
// and clears the flag.
TEST_F(AppServices, ReleasedSharedImagesArePurgedByTheNextUpdate) {
  TestApp app;
  bool isNew = false;
  {
    Kavo::SharedImageHandle scratch = app.AcquireSharedImage("!work", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(scratch.GetImage(), nullptr);
    EXPECT_EQ(app.memoryImages.count(scratch.GetImage()), 1u) << "the new image registered itself";
    Kavo::SharedImageHandle again = app.AcquireSharedImage("!WORK", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(again.GetImage(), scratch.GetImage());
  }
  // Both handles went out of scope at the closing brace.
  EXPECT_TRUE(app.purgeSharedImages);
  EXPECT_EQ(app.sharedImages->Count(), 1u) << "kept until the update";
  app.UpdateTick();
  EXPECT_EQ(app.sharedImages->Count(), 0u);
  EXPECT_FALSE(app.purgeSharedImages);
}

TEST_F(AppServices, DisplayChangesReachEveryLiveImage) {
  TestApp app;
  // A live image joins the app's memoryImages registry once it has pixels, which is how the
  // app-wide drop and rebuild calls reach it.
  Kavo::DDImage image(nullptr);
  std::vector<std::uint32_t> px(4, 0xFF808080u);
  image.AssignPixels(px.data(), 2, 2, true);
  ASSERT_EQ(app.memoryImages.count(&image), 1u);
  // This builds the alpha run table so that the drop below has something to free.
  image.GetAlphaRunTable();
  app.DropAllExtraImageBuffers();
  EXPECT_EQ(image.mAlphaRunTable, nullptr);
  app.DropAllNativeImageData();
  EXPECT_EQ(image.mDisplayFormatData, nullptr);
  app.RebuildAllImages();  // wants no surface: stays a memory image
  EXPECT_NE(image.GetPixels(), nullptr);
}

}  // namespace
