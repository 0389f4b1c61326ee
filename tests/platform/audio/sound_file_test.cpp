// Sound files standing in for made clips: a WAV dropped into the folder replaces the clip of its
// name, and a damaged or foreign file is one error line, with the made clip played instead. The
// WAV writer's files are what the reader takes back.

#include "audio_test_support.h"

#include "platform/audio/sound_file.h"
#include "platform/audio/wav_writer.h"

#include <filesystem>
#include <fstream>
#include <random>

using namespace audio_test;

namespace {

class SoundFileTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("hollowoak-sounds-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        mixer.clips().set_folder(folder);
        // What the game would make: a steady 0.1.
        mixer.clips().set_maker([](std::string_view name) { return flat_clip(std::string(name), 100, 0.1f); },
                                {"bite", "river"});
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        AudioTest::TearDown();
    }
    void write_bytes(const std::string& file, const std::string& bytes) {
        std::ofstream(folder / file, std::ios::binary) << bytes;
    }
    std::filesystem::path folder;
};

}  // namespace

TEST_F(SoundFileTest, AWavOfTheSameNameReplacesTheMadeClip) {
    std::vector<float> stereo;
    for (int f = 0; f < 480; ++f) {
        stereo.push_back(0.5f);
        stereo.push_back(-0.25f);
    }
    ho::WavWriter writer;
    ASSERT_TRUE(writer.open((folder / "bite.wav").string(), 22050, 2));
    writer.write(stereo.data(), 480);
    ASSERT_TRUE(writer.close());

    ho::ClipPtr bite = mixer.clips().find("bite");
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(bite->channels(), 2);
    EXPECT_EQ(bite->sample_rate(), 22050);
    EXPECT_EQ(bite->frames(), 480);
    EXPECT_NEAR(bite->sample(10, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(bite->sample(10, 1), -0.25f, 1e-4f);
    // Without a file the made clip plays, and nothing is reported.
    EXPECT_FLOAT_EQ(mixer.clips().find("river")->sample(0, 0), 0.1f);
    EXPECT_EQ(log.errors(), 0u);
}

TEST_F(SoundFileTest, ADamagedFileIsOneErrorLineAndTheMadeClipPlays) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"bite.wav", "not a sound at all"},
        {"bite.wav", std::string("RIFF\x20\0\0\0WAVEdata\xff\xff\0\0", 20)},  // samples past the end, no format
        {"bite.ogg", "OggS but nothing after it"},
        {"bite.wav", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x05\0\x44\xac\0\0\0\0\0\0\0\0\x10\0", 36)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(folder / "bite.wav");
        std::filesystem::remove(folder / "bite.ogg");
        write_bytes(c.file, c.bytes);
        ho::ClipLibrary library;
        library.set_folder(folder);
        library.set_maker([](std::string_view name) { return flat_clip(std::string(name), 100, 0.1f); }, {"bite"});
        log.clear();
        ho::ClipPtr bite = library.find("bite");
        ASSERT_NE(bite, nullptr);
        EXPECT_FLOAT_EQ(bite->sample(0, 0), 0.1f);
        EXPECT_EQ(log.errors(), 1u);
        EXPECT_TRUE(log.contains(c.file));
        // Asked again, the clip is the same one and nothing more is said.
        EXPECT_EQ(library.find("bite"), bite);
        EXPECT_EQ(log.errors(), 1u);
    }
}

TEST_F(SoundFileTest, ANameThatIsNotPlainNeverBecomesAPath) {
    write_bytes("secret.wav", "RIFF");
    std::filesystem::create_directories(folder / "inner");
    EXPECT_EQ(mixer.clips().find("../" + folder.filename().string() + "/secret"), nullptr);
    EXPECT_EQ(mixer.clips().find("inner/secret"), nullptr);
    EXPECT_EQ(log.errors(), 0u);
}
