// The credits overlay drawn on a real device: the picture from Mavo's archive in the bottom-right corner, its black
// keyed out, shown, faded and hidden frame by frame; the frame's rule that a preview never shows it; and the empty
// overlay left by a picture that cannot be had.
#include "actors/credits_fixture.h"
#include "engine/zmvoEngine.h"
#include "models/manifest.h"
#include "shell/zmvoScreenMetrics.h"
#include "shell/zmvoSettings.h"
#include "support/credits_picture.h"
#include "support/d3d9_fixture.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace
{

using zmvo_test::CreditsPicture;
using zmvo_test::Rgb;

// The colour every frame is cleared to; the picture has no pixel of it.
const D3DCOLOR kBackground = 0xFF28C83C;
const Rgb kBackgroundRgb{0x28, 0xC8, 0x3C};
const unsigned kFrameMs = 20;

enum class Expect
{
    nothing, // the whole screen is the background
    picture, // the picture, keyed, at full opacity in its corner; the background elsewhere
};

class CreditsOnADevice : public credits_test::CreditsStates
{
  protected:
    void SetUp() override
    {
        CreditsStates::SetUp();
        setenv("PLATFORM_MESSAGE_BOX", "stderr", 1);
        picture_ = zmvo_test::decode_credits_bmp(zmvo_test::credits_file());
        ASSERT_FALSE(picture_.empty()) << "the credits picture is missing from the build's assets";
        ASSERT_EQ(picture_.width, zmvo_test::kCreditsWidth);
        ASSERT_EQ(picture_.height, zmvo_test::kCreditsHeight);
        for (const Rgb& c : picture_.colours)
            ASSERT_FALSE(c.r == kBackgroundRgb.r && c.g == kBackgroundRgb.g && c.b == kBackgroundRgb.b)
                << "the background must not appear in the picture";
    }

    void TearDown() override
    {
        if (program_credits_used_)
            put_back_program_credits();
        credits_.reset();
        window_.close();
        CreditsStates::TearDown();
    }

    // A device on a screen of that size, the screen metrics as WinMain records them, and Mavo's model in the
    // program's model cache, where Mavo's construction would have put it.
    void open(UINT width, UINT height)
    {
        ASSERT_TRUE(window_.open(width, height));
        m_fScreenWidth = static_cast<float>(width);
        m_fScreenHeight = static_cast<float>(height);
        const zmvo_test::Manifest manifest = zmvo_test::load_manifest();
        const zmvo_test::ManifestEntry* entry = manifest.entry("Mavo_06.ms3d");
        ASSERT_NE(entry, nullptr);
        zmvoMS3DModel* mavo = new zmvoMS3DModel;
        ASSERT_TRUE(mavo->LoadFromResource("Mavo_06.ms3d", entry->resource));
        ASSERT_TRUE(Cache("Mavo_06.ms3d", mavo));
    }

    // The overlay of a full-screen run after its start-up step.
    zmvoCopyright& loaded_credits()
    {
        credits_ = std::make_unique<zmvoCopyright>();
        EXPECT_EQ(credits_->initCopyright(window_.device(), "Mavo_06.ms3d"), 1);
        return *credits_;
    }

    // One frame as the engine runs it: cleared, the overlay's update inside the scene, read back.
    void frame(zmvoCopyright& credits)
    {
        frame_with([&] { credits.Update(kFrameMs); });
    }
    template <class Draw> void frame_with(Draw draw)
    {
        IDirect3DDevice9* device = window_.device();
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        ASSERT_TRUE(SUCCEEDED(device->BeginScene()));
        draw();
        device->EndScene();
        window_.read();
    }

    // Every pixel of the back buffer against what it should show; the picture's opaque pixels blended with opacity
    // `alpha` (a byte) over the background, within `tolerance` per channel.
    ::testing::AssertionResult screen_shows(Expect expect, int alpha = 255, int tolerance = 0) const
    {
        const int width = static_cast<int>(window_.width()), height = static_cast<int>(window_.height());
        const int left = zmvo_test::credits_left(width), top = zmvo_test::credits_top(height);
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                Rgb want = kBackgroundRgb;
                const int px = x - left, py = y - top;
                if (expect == Expect::picture && px >= 0 && px < picture_.width && py >= 0 && py < picture_.height &&
                    picture_.opaque[picture_.at(px, py)])
                {
                    const Rgb c = picture_.colours[picture_.at(px, py)];
                    auto mix = [&](int p, int b) { return b + (p - b) * alpha / 255; };
                    want = Rgb{mix(c.r, kBackgroundRgb.r), mix(c.g, kBackgroundRgb.g), mix(c.b, kBackgroundRgb.b)};
                }
                const Rgb got = window_.rgb(static_cast<UINT>(x), static_cast<UINT>(y));
                if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                    std::abs(got.b - want.b) > tolerance)
                {
                    if (wrong++ < 5)
                        first << " (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << " not "
                              << want.r << "," << want.g << "," << want.b << ";";
                }
            }
        if (wrong == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels wrong:" << first.str();
    }

    bool current_is(const zmvoCopyright& credits, zmvoState<zmvoCopyright>* state) const
    {
        return credits.m_pStateMachine->GetCurrentState() == state;
    }

    void keep_picture(const std::string& name) const
    {
        window_.save_png(zmvo_test::picture_path(name) + ".png");
    }

    // The program's overlay as static initialisation left it, without this device's objects, and full screen.
    void put_back_program_credits()
    {
        swSettings->ParseCommandLine("zibnmavo.scr /p 0");
        zmvoCopyright* credits = swCopyright.Get();
        if (credits->m_pSprite != nullptr)
            credits->m_pSprite->Release();
        if (credits->m_pTexture != nullptr)
            credits->m_pTexture->Release();
        credits->m_pSprite = nullptr;
        credits->m_pTexture = nullptr;
        credits->m_pDevice = nullptr;
        credits->m_pStateMachine->SetCurrentState(zmvoCopyrightFadeState::Instance());
        program_credits_used_ = false;
    }

    CreditsPicture picture_;
    bool program_credits_used_ = false;
    zmvo_test::D3D9Window window_;
    std::unique_ptr<zmvoCopyright> credits_;
};

} // namespace

// The picture is what the overlay shows, exactly where it belongs: opaque black keyed out, near-black kept, at
// full opacity in the rectangle 6 pixels from the right and bottom edges while shown, and nothing at all while
// hidden or at the very first frame, which draws at opacity 0.
TEST_F(CreditsOnADevice, ShownAndHiddenMomentsFindAndMissThePictureInTheCorner)
{
    // The picture has both kinds of pixel that the colour key tells apart.
    ASSERT_GT(picture_.count(picture_.opaque), 1000u);
    ASSERT_LT(picture_.count(picture_.opaque), picture_.opaque.size() - 1000u);
    const struct
    {
        UINT width, height;
    } screens[] = {{1024, 768}, {800, 600}};
    for (const auto& screen : screens)
    {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        credits_test::RestoreFreshStates();
        open(screen.width, screen.height);
        zmvoCopyright& credits = loaded_credits();
        ASSERT_NE(credits.m_pTexture, nullptr);
        ASSERT_NE(credits.m_pSprite, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(credits.m_pTexture->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, 256u);
        EXPECT_EQ(desc.Height, 128u);
        EXPECT_EQ(credits.m_pTexture->GetLevelCount(), 1u);

        frame(credits);
        EXPECT_TRUE(screen_shows(Expect::nothing)) << "the first frame draws at opacity 0";

        int frames = 1;
        while (!current_is(credits, zmvoCopyrightShowState::Instance()) && frames < 1000)
        {
            frame(credits);
            ++frames;
        }
        ASSERT_EQ(frames, 101) << "the first fade-in";
        frame(credits);
        EXPECT_TRUE(screen_shows(Expect::picture));
        if (screen.width == 1024)
            keep_picture("credits_shown");

        while (!current_is(credits, zmvoCopyrightHideState::Instance()) && frames < 100000)
        {
            frame(credits);
            ++frames;
        }
        frame(credits);
        EXPECT_TRUE(screen_shows(Expect::nothing)) << "hidden";
        credits_.reset();
        window_.close();
        UncacheAll();
    }
}

// Every fade frame draws the picture at its opacity's byte, truncated: the fade-out from opaque down to almost
// nothing, and the later fade-ins up from nothing.
TEST_F(CreditsOnADevice, FadesBlendThePictureAtTheirOpacity)
{
    open(1024, 768);
    zmvoCopyright& credits = loaded_credits();
    zmvoCopyrightFadeState* fade = zmvoCopyrightFadeState::Instance();
    // Straight to the end of a shown stretch, as after the first fade-in.
    credits.ChangeState(zmvoCopyrightShowState::Instance());
    zmvoCopyrightShowState::Instance()->m_fTimer = 2990.0f;
    frame(credits);
    ASSERT_TRUE(current_is(credits, fade));
    ASSERT_FALSE(fade->m_bFadeIn);

    int checked = 0;
    for (int step = 0; current_is(credits, fade); ++step)
    {
        const float alpha = fade->m_fAlpha;
        frame(credits);
        if (step % 7 == 0)
        {
            SCOPED_TRACE("fade-out frame " + std::to_string(step) + ", opacity " + std::to_string(alpha));
            EXPECT_TRUE(screen_shows(Expect::picture, static_cast<int>(alpha * 255.0f), 2));
            if (step == 14)
                keep_picture("credits_half_faded");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5) << "29 frames of fade-out";
    ASSERT_TRUE(current_is(credits, zmvoCopyrightHideState::Instance()));

    // The hidden stretch ends; the fade-in that follows starts from nothing.
    zmvoCopyrightHideState::Instance()->m_fTimer = 71990.0f;
    frame(credits);
    ASSERT_TRUE(current_is(credits, fade));
    ASSERT_TRUE(fade->m_bFadeIn);
    frame(credits);
    EXPECT_TRUE(screen_shows(Expect::nothing));
    for (int step = 1; step < 20; ++step)
        frame(credits);
    EXPECT_TRUE(screen_shows(Expect::picture, static_cast<int>(19 * 0.035f * 255.0f), 2)) << "the 20th fade-in frame";
}

// The frame's step runs the overlay only without a parent window: in a preview it is neither drawn nor advanced,
// so it stays where it was.
TEST_F(CreditsOnADevice, APreviewNeverShowsOrAdvancesTheOverlay)
{
    open(1024, 768);
    zmvoCopyright* program_credits = swCopyright.Get();
    ASSERT_NE(program_credits, nullptr);
    program_credits_used_ = true;
    ASSERT_EQ(program_credits->initCopyright(window_.device(), "Mavo_06.ms3d"), 1);
    program_credits->ChangeState(zmvoCopyrightShowState::Instance());
    zmvoEngine engine;

    const struct
    {
        const char* command_line;
        Expect expect;
        float timer_after;
    } cases[] = {
        {"zibnmavo.scr /p 4242", Expect::nothing, 0.0f},
        {"zibnmavo.scr /p 0", Expect::picture, float(kFrameMs)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command_line);
        zmvoCopyrightShowState::Instance()->m_fTimer = 0.0f;
        swSettings->ParseCommandLine(c.command_line);
        frame_with([&] { engine.UpdateCredits(kFrameMs); });
        EXPECT_TRUE(screen_shows(c.expect));
        EXPECT_EQ(zmvoCopyrightShowState::Instance()->m_fTimer, c.timer_after);
        EXPECT_TRUE(current_is(*program_credits, zmvoCopyrightShowState::Instance()));
    }
}

namespace
{

// An archive file of one entry, packed as the program's archives are.
std::string archive_of(const std::string& name, const std::string& content)
{
    uLongf packed_size = compressBound(content.size());
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(content.data()),
             content.size());
    packed.resize(packed_size);
    auto u32 = [](unsigned long v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    };
    std::string field(32, '\0');
    std::memcpy(&field[0], name.c_str(), name.size());
    return u32(packed.size()) + field + u32(packed.size()) + packed;
}

std::string cut_short(const std::vector<unsigned char>& file, size_t length)
{
    return std::string(file.begin(), file.begin() + std::min(length, file.size()));
}

} // namespace

// Without a picture the screen saver still runs: start-up's step succeeds, the overlay is empty, its states cycle
// and nothing ever shows in the corner.
TEST_F(CreditsOnADevice, APictureThatCannotBeHadLeavesTheOverlayEmpty)
{
    zmvo_test::TempFolder folder;
    const zmvo_test::Manifest manifest = zmvo_test::load_manifest();
    const zmvo_test::ManifestEntry* zib = manifest.entry("Zib_05.ms3d");
    ASSERT_NE(zib, nullptr);
    const struct
    {
        const char* what;
        int resource;    // the model's archive resource, or -1 for the archive file below
        std::string bmp; // the picture entry of that file
    } cases[] = {
        {"an archive without the picture", zib->resource, ""},
        {"a picture entry that is no picture", -1, "BM but nothing a bitmap needs"},
        {"a bitmap cut short", -1, cut_short(zmvo_test::credits_file(), 200)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        credits_test::RestoreFreshStates();
        ASSERT_TRUE(window_.open(1024, 768));
        m_fScreenWidth = 1024.0f;
        m_fScreenHeight = 768.0f;
        zmvoMS3DModel* model = new zmvoMS3DModel;
        if (c.resource != -1)
        {
            ASSERT_TRUE(model->LoadFromResource("Zib_05.ms3d", c.resource));
        }
        else
        {
            const std::string path = folder.write("credits.pak", archive_of("copyright_256x128.bmp", c.bmp));
            std::strncpy(model->m_szPackFile, path.c_str(), sizeof model->m_szPackFile - 1);
        }
        ASSERT_TRUE(Cache("Mavo_06.ms3d", model));

        zmvoCopyright& credits = loaded_credits();
        EXPECT_EQ(credits.m_pTexture, nullptr);
        EXPECT_NE(credits.m_pSprite, nullptr);
        for (int frames = 0; frames < 130; ++frames)
        {
            frame(credits);
            EXPECT_TRUE(screen_shows(Expect::nothing)) << "frame " << frames;
            if (HasFailure())
                break;
        }
        EXPECT_TRUE(current_is(credits, zmvoCopyrightShowState::Instance())) << "the states run as usual";
        credits_.reset();
        window_.close();
        UncacheAll();
    }
}
