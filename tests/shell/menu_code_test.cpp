// The menu against a small scene with every part it works on, and a scene builder that notes what
// the level scene would find in the store when it loads.

#include "shell/menu_code.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_service.h"
#include "shell/wiring.h"
#include "shell/saved_progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Takes the place of the ads service and counts the two calls the tests ask about; the others are
// accepted and do nothing.
class AdsStandIn : public ho::ComponentOf<AdsStandIn, game::wiring::AdsController> {
public:
    int banners_hidden = 0;
    int rewarded = 0;
    void HideBannerAdRec() override { ++banners_hidden; }
    void ShowInterstitialAd() override {}
    void ShowInterstitialAd_SecondaryPriority() override {}
    void ShowRewardedAd() override { ++rewarded; }
    void GivenRewardSecondary() override {}
};

// What the level scene sees when it is built.
struct LevelLoad {
    int levelload;
    // World time in seconds at the moment of the build, to be compared with the delay before the
    // chosen level is stored.
    double time;
};

struct MenuScene {
    MenuScene() {
        game::register_menu_code(ho::Registry::global());
        world.set_build_scenes({"menu", "level"});
        // Build index 1 is "level". The first request for it copies the stored level and the time
        // as they are at that moment, and later requests leave the record alone, so a load that
        // came too early cannot be hidden by a second one.
        world.set_scene_builder([this](ho::World& w, ho::Scene&, const ho::SceneRequest& request) {
            if (request.build_index == 1 && !level)
                level = LevelLoad{game::progress(w).get(game::keys::levelload), w.time().time_precise()};
            return true;
        });
        ads = world.create_object("Ads")->add_component<AdsStandIn>();
        game::wiring::AdsController::_instance.reset(ads);
        root = world.create_object("Menu");
        // Switched off before the component is added, so the menu does not start while its
        // references are still empty.
        root->set_active(false);
        menu = root->add_component<game::Menu_Code>();
        for (int i = 0; i < 7; ++i) menu->Screen.emplace_back(world.create_object("Screen " + std::to_string(i)));
        menu->loading_bar.reset(bar("Loading Bar"));
        menu->Play_Loadingbar.reset(bar("Level Loading Bar"));
        slider = world.create_object("Music")->add_component<ho::Slider>();
        // The authored position, which counts as the volume when nothing is stored.
        slider->set_value(0.7f);
        menu->music.reset(slider);
        for (int i = 0; i < 5; ++i) {
            ho::Object* model = world.create_object("Squirrel " + std::to_string(i));
            model->transform().set_position({3.0f * i, 0.0f, 2.0f});
            menu->Squirrel_Selection.emplace_back(model);
            menu->Squirrel_Detail.emplace_back(world.create_object("Detail " + std::to_string(i)));
            ho::Object* station = world.create_object("Station " + std::to_string(i));
            // Stations stand 3 apart along x and half a unit up, so model 2's is at x = 6, y =
            // 0.5, the goal in the camera test.
            station->transform().set_position({3.0f * i, 0.5f, 0.0f});
            menu->cubes.emplace_back(station);
        }
        menu->Camera.reset(world.create_object("Camera"));
        menu->Player_coins.reset(world.create_object("Coins")->add_component<ho::Text>());
        menu->Buy_coins.reset(world.create_object("Price")->add_component<ho::Text>());
        for (const char* name : {"No Coins", "Buy", "Start", "Price Box", "Next", "Right", "Left"})
            world.create_object(name);
        menu->NOcoins.reset(world.find("No Coins"));
        menu->buy.reset(world.find("Buy"));
        menu->start_.reset(world.find("Start"));
        menu->pricebox.reset(world.find("Price Box"));
        menu->next.reset(world.find("Next"));
        menu->right.reset(world.find("Right"));
        menu->left.reset(world.find("Left"));
        // Level 1 has no lock, so index i in LockButton belongs to level i + 2. The buttons begin
        // locked, and one found open was opened by the menu.
        for (int level = 2; level <= 10; ++level) {
            auto* button = world.create_object("Level " + std::to_string(level))->add_component<ho::Button>();
            button->interactable = false;
            menu->LockButton.emplace_back(button);
        }
    }
    ~MenuScene() { game::wiring::AdsController::_instance.reset(); }

    ho::Image* bar(const char* name) {
        auto* image = world.create_object(name)->add_component<ho::Image>();
        image->set_fill_amount(0.0f);
        return image;
    }
    game::SavedProgress store() { return game::progress(world); }
    // Starts the menu and runs its first frame, which counts in the frame totals below.
    void open(double frame_time = 1.0 / 60.0) {
        root->set_active(true);
        world.step(frame_time);
    }
    void frames(int n, double frame_time = 1.0 / 60.0) { world.run_frames(n, frame_time); }
    bool shown(const ho::Ref<ho::Object>& o) const { return o->active_self(); }
    // Gives the highest active index, or -1 when no screen is active. Two screens shown at once
    // would not be noticed unless the higher is the wrong one.
    int screen_shown() const {
        int shown_screen = -1;
        for (std::size_t i = 0; i < menu->Screen.size(); ++i)
            if (menu->Screen[i]->active_self()) shown_screen = static_cast<int>(i);
        return shown_screen;
    }

    ho::World world;
    AdsStandIn* ads = nullptr;
    ho::Object* root = nullptr;
    game::Menu_Code* menu = nullptr;
    ho::Slider* slider = nullptr;
    std::optional<LevelLoad> level;
};

class Menu : public ::testing::Test {
protected:
    std::unique_ptr<MenuScene> scene = std::make_unique<MenuScene>();
    // Must stay below scene: members are initialised in the order they are declared, and this
    // reference binds to the object scene holds.
    MenuScene& s = *scene;
};

TEST_F(Menu, AFirstStartLoadsForOneHundredAndTenFramesThenShowsTheMainMenu) {
    s.open();
    EXPECT_EQ(s.screen_shown(), 0);
    EXPECT_EQ(s.ads->banners_hidden, 1);
    EXPECT_FALSE(s.shown(s.menu->next));
    EXPECT_FALSE(s.shown(s.menu->NOcoins));
    // open() ran the first frame, so this makes 109 and the number is still 0. Frame 110 sets it
    // to 1, and the screen itself follows one frame later.
    s.frames(108);  // 109 frames of filling
    EXPECT_EQ(game::Menu_Code::Number, 0);
    s.frames(1);
    EXPECT_EQ(game::Menu_Code::Number, 1);
    s.frames(1);
    EXPECT_EQ(s.screen_shown(), 1);
}

TEST_F(Menu, AfterAClearedLevelItOpensOnTheLevelButtons) {
    // With this flag stored the menu skips the first loading bar and is on the level screen after
    // a single frame.
    s.store().set(game::keys::Screen_on, 1);
    s.store().set(game::keys::levelclear, 3);
    s.world.set_time_scale(0.0f);  // the level was left while paused
    s.open();
    EXPECT_EQ(s.screen_shown(), 3);
    EXPECT_EQ(s.world.time().time_scale(), 1.0f);
    // Three clears open the buttons of levels 2, 3 and 4.
    for (std::size_t i = 0; i < s.menu->LockButton.size(); ++i)
        EXPECT_EQ(s.menu->LockButton[i]->interactable, i < 3) << "level " << i + 2;
}

TEST_F(Menu, BuyingWithoutCoinsShowsTheMessageForOneSecondAndChangesNothing) {
    s.open();
    s.menu->Increment();
    s.frames(1);
    EXPECT_TRUE(s.shown(s.menu->buy));
    EXPECT_EQ(s.menu->Buy_coins->text, "500");
    s.menu->BuySquirrel();
    EXPECT_TRUE(s.shown(s.menu->NOcoins));
    // One second is 60 frames: after 58 the message must still be up, and after 61 it must be
    // gone.
    s.frames(58);
    EXPECT_TRUE(s.shown(s.menu->NOcoins));
    s.frames(3);
    EXPECT_FALSE(s.shown(s.menu->NOcoins));
    EXPECT_EQ(s.store().get(game::keys::coins), 0);
    EXPECT_EQ(s.store().get(game::keys::unlock(1)), 0);
}

TEST_F(Menu, FifteenHundredCoinsBuyModelThreeForGood) {
    // Exactly the price of model 3, so a purse equal to the price has to be enough and ends at 0.
    s.store().set(game::keys::coins, 1500);
    s.open();
    s.menu->Squirrel_selection(3);
    s.frames(1);
    EXPECT_TRUE(s.shown(s.menu->buy));
    EXPECT_TRUE(s.shown(s.menu->pricebox));
    EXPECT_EQ(s.menu->Buy_coins->text, "1500");
    s.menu->BuySquirrel();
    EXPECT_EQ(s.store().get(game::keys::coins), 0);
    EXPECT_EQ(s.store().get(game::keys::unlock(3)), 1);
    // The purchase is stored at once, but the buttons, the price box and the coin text are redrawn
    // from the store only by the next frame.
    s.frames(1);
    EXPECT_FALSE(s.shown(s.menu->buy));
    EXPECT_FALSE(s.shown(s.menu->pricebox));
    EXPECT_TRUE(s.shown(s.menu->start_));
    EXPECT_EQ(s.menu->Player_coins->text, "0");
    s.menu->Squirrel_Selection_next();
    EXPECT_EQ(s.store().get(game::keys::selectedsquirrel), 3);
}

TEST_F(Menu, TheCarouselStaysWithinItsFiveModels) {
    s.open();
    struct Case {
        int pushes;  // + Increment, - Decrement, from model 0
        int model;
        bool left_arrow, right_arrow;
    };
    // The arrow flags follow the ends of the row: no left arrow at model 0, no right arrow at
    // model 4. Nine pushes within one frame must still come back to 4, and one push to the left of
    // model 0 must stay at 0.
    const Case cases[] = {{0, 0, false, true}, {-1, 0, false, true}, {2, 2, true, true}, {5, 4, true, false}, {9, 4, true, false}};
    for (const auto& c : cases) {
        s.menu->Squirrel_Selection_Counter = 0;
        for (int i = 0; i < std::abs(c.pushes); ++i) c.pushes > 0 ? s.menu->Increment() : s.menu->Decrement();
        s.frames(1);
        EXPECT_EQ(s.menu->Squirrel_Selection_Counter, c.model) << c.pushes;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s.shown(s.menu->Squirrel_Selection[static_cast<std::size_t>(i)]), i == c.model);
            EXPECT_EQ(s.shown(s.menu->Squirrel_Detail[static_cast<std::size_t>(i)]), i == c.model);
        }
        EXPECT_EQ(s.shown(s.menu->left), c.left_arrow) << c.pushes;
        EXPECT_EQ(s.shown(s.menu->right), c.right_arrow) << c.pushes;
    }
    // Model 0 is always offered, bought or not.
    s.menu->Squirrel_Selection_Counter = 0;
    s.frames(1);
    EXPECT_TRUE(s.shown(s.menu->start_));
    EXPECT_FALSE(s.shown(s.menu->buy));
}

TEST_F(Menu, AnArrowAndBuyInOneFrameBuyTheLastModelAtMost) {
    s.store().set(game::keys::coins, 5000);
    s.open();
    s.menu->Squirrel_selection(4);
    s.frames(1);
    // The counter stands one past the end until a frame corrects it, so buying and choosing must
    // limit it themselves. Model 4 costs 2000, which leaves 3000 of the 5000.
    s.menu->Increment();  // not yet brought back to 4
    s.menu->BuySquirrel();
    s.menu->Squirrel_Selection_next();
    EXPECT_EQ(s.store().get(game::keys::coins), 3000) << "model 4's price, not a fifth model's";
    EXPECT_EQ(s.store().get(game::keys::unlock(4)), 1);
    // Asks the preferences directly whether the key exists, since an unlock never written reads as
    // 0 through the store and would look the same as one written as 0.
    EXPECT_FALSE(ho::prefs(s.world).has("unlock5"));
    EXPECT_EQ(s.store().get(game::keys::selectedsquirrel), 4);
}

TEST_F(Menu, TheCameraGlidesLevelToTheShownModelsStation) {
    // The camera takes its heading from the menu's root: it must end at this yaw of 30 degrees,
    // with no pitch or roll.
    s.root->transform().set_local_euler_angles({0.0f, 30.0f, 0.0f});
    s.open();
    s.menu->Squirrel_selection(2);
    s.frames(1);
    const ho::vec3 after_one = s.menu->Camera->transform().position();
    // Model 0's station is at x = 0, so the opening frame has not moved the camera along x, and
    // the first step is 6 * 0.33 = 1.98. At that rate 0.67 of the distance is left after each
    // frame, far less than the tolerance after sixty more.
    EXPECT_NEAR(after_one.x, 6.0f * 0.33f, 1e-3f) << "a third of the way in one frame";
    s.frames(60);
    const ho::vec3 p = s.menu->Camera->transform().position();
    EXPECT_NEAR(p.x, 6.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.5f, 1e-3f);
    const ho::vec3 e = s.menu->Camera->transform().local_euler_angles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, 30.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
}

TEST_F(Menu, TheMusicSliderStartsAtTheStoredVolume) {
    // Nothing stored: the authored position is the volume.
    s.open();
    EXPECT_FLOAT_EQ(s.store().get(game::keys::music), 0.7f);

    // A second scene with a world and store of its own. Its slider is also authored at 0.7, so
    // reading 0.25 shows that the stored volume moved the slider and was not overwritten by it.
    MenuScene again;
    again.store().set(game::keys::music, 0.25f);
    again.open();
    EXPECT_FLOAT_EQ(again.slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(again.store().get(game::keys::music), 0.25f) << "opening the menu kept the player's volume";
}

// The level scene reads "levelload" on its first frame, so it may load only after the chosen level is
// stored, 3.5 s after PLAY, however fast the bar fills.
TEST(MenuLevelLoading, TheLevelLoadsOnlyOnceTheChosenLevelIsStored) {
    // The rates put the bar on both sides of the 3.5 s wait: 284 frames last about 9.5 s at 30 fps
    // and 4.7 s at 60, where the bar decides, but only 1.4 s at 200, where the load has to wait
    // for the store.
    for (double fps : {30.0, 60.0, 200.0}) {
        MenuScene s;
        s.store().set(game::keys::Screen_on, 1);
        s.open(1.0 / fps);
        s.menu->Onclick_lvl_Selection(4);
        EXPECT_TRUE(s.shown(s.menu->next));
        // Starts the wait that ends in storing the level; the call after it opens screen 6, where
        // the bar fills.
        s.menu->Lvl_Load();
        s.menu->Onclick_Selecttion(6);
        // The limit stops the loop if the level never loads. Even at 200 fps it allows ten
        // seconds, well beyond the 3.5 s needed.
        for (int frame = 0; frame < 2000 && !s.level; ++frame) s.world.step(1.0 / fps);
        ASSERT_TRUE(s.level) << fps << " fps";
        EXPECT_EQ(s.level->levelload, 4) << fps << " fps";
        // The bar's 284 frames, unless the store is still to come.
        const double bar_time = 284.0 / fps;
        // The later of the two conditions sets the time. Two frames of slack cover the frame spent
        // in open() and the rounding of the wait to whole frames.
        EXPECT_NEAR(s.level->time, std::max(bar_time, 3.5), 2.0 / fps + 1e-6) << fps << " fps";
    }
}

TEST(MenuLevelLoading, AtSixtyFramesTheLoadIsAskedForInFrame284) {
    MenuScene s;
    s.store().set(game::keys::Screen_on, 1);
    s.open();
    // Setting the screen directly passes by the PLAY steps, so no store is pending. The count
    // starts after open() and therefore covers only frames on this screen.
    game::Menu_Code::Number = 6;  // entered with no level to store: the bar alone decides
    int frames = 0;
    while (frames < 400 && !s.level) {
        s.world.step(1.0 / 60.0);
        ++frames;
    }
    ASSERT_TRUE(s.level);
    EXPECT_EQ(frames, 284);
}

TEST_F(Menu, TheFreeCoinsButtonAsksForARewardedVideo) {
    s.open();
    s.menu->RewardVideo();
    EXPECT_EQ(s.ads->rewarded, 1);
}

}  // namespace

namespace {

// The level buttons mark the level chosen, once one is, and show each cleared level's best time.
TEST_F(Menu, TheLevelButtonsMarkTheChosenLevelAndShowBestTimes) {
    // Marks and times are indexed from zero and cover all ten levels, while the best-time key and
    // the names count from one: best_time(3) belongs to index 2, the same level that
    // Onclick_lvl_Selection(2) picks.
    for (int level = 0; level < 10; ++level) {
        s.menu->level_marks.emplace_back(s.world.create_object("Mark " + std::to_string(level + 1)));
        s.menu->level_best_times.emplace_back(s.world.create_object("Best " + std::to_string(level + 1))->add_component<ho::Text>());
    }
    s.store().set(game::keys::best_time(3), 65.4f);
    s.store().set(game::keys::Screen_on, 1);
    s.open();
    s.frames(1);
    for (const auto& mark : s.menu->level_marks) EXPECT_FALSE(mark->active_self()) << "none chosen yet";
    s.menu->Onclick_lvl_Selection(2);
    s.frames(1);
    for (int level = 0; level < 10; ++level) {
        EXPECT_EQ(s.menu->level_marks[static_cast<std::size_t>(level)]->active_self(), level == 2) << level + 1;
        // 65.4 s reads as 1:05: whole minutes, two digits of seconds, the fraction dropped. A
        // level with no stored time has an empty text.
        EXPECT_EQ(s.menu->level_best_times[static_cast<std::size_t>(level)]->text, level == 2 ? "BEST 1:05" : "") << level + 1;
    }
}

}  // namespace

namespace {

// One frame with the key down and one with it up. The release lets the next call count as a new
// press, which matters where the same key is sent several times in a row.
void press_key(ho::World& world, ho::KeyCode key) {
    auto& input = world.service<ho::Input>();
    input.set_key(ho::InputSource::script, key, true);
    world.step(1.0 / 60.0);
    input.set_key(ho::InputSource::script, key, false);
    world.step(1.0 / 60.0);
}

}  // namespace

TEST_F(Menu, EscapeOrAControllersBGoesBackOneScreen) {
    s.open();
    // Pairs of the screen left and the screen reached. Screens 1 and 5 lead back to each other, so
    // going back from the main menu does not end anywhere.
    const std::pair<int, int> back_from_to[] = {
        {4, 1}, {3, 2}, {2, 1}, {1, 5}, {5, 1},
        {0, 0}, {6, 6},  // the bars fill on; nothing to go back to
    };
    for (ho::KeyCode key : {ho::KeyCode::Escape, ho::KeyCode::PadB}) {
        for (const auto& [from, to] : back_from_to) {
            // The screen number is static and is set straight to the starting screen, so a pair
            // does not depend on where the one before it ended.
            game::Menu_Code::Number = from;
            press_key(s.world, key);
            EXPECT_EQ(game::Menu_Code::Number, to) << "from screen " << from << " by " << ho::key_code_name(key);
        }
    }
    EXPECT_FALSE(s.world.service<ho::Input>().play_enabled()) << "the menu's keys steer nothing";
}
