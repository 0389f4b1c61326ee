// Dying creatures become their dead bodies: a real snake, its parts posed by the animation, handed
// to a copy of its dead-body template part by part, matched by name.

#include "creature_fixture.h"

#include "woodland/model_components.h"

namespace creature_test {
namespace {

class DeathTest : public CreatureTest {
protected:
    // A snake in mid-move (its clips bend the segments), with a dead body of the same model plus a
    // part of its own, "Ghost", that the living snake lacks.
    game::Enemy* modelled_snake(bool with_dead_body = true) {
        game::Enemy* e = held(enemy(vec3(2.0f, 0.0f, 4.0f)));
        // Its model is built as it wakes, so the kind is given while the object is off.
        e->object().set_active(false);
        e->object().add_component<woodland::CreatureModel>()->kind = "snake";
        e->object().set_active(true);
        e->anim->set_graph("snake");
        auto* damage = e->get_component<game::DamageManager>();
        damage->deadbody.clear();
        if (with_dead_body) {
            ho::Object* t = world.active_scene()->create_template(world, "Dead Snake");
            t->add_component<woodland::CreatureModel>()->kind = "snake";
            t->create_child("Ghost")->transform().set_local_position(vec3(0.0f, 2.0f, 0.0f));
            ho::Template dead;
            dead.prototype.reset(t);
            damage->deadbody.push_back(dead);
        }
        e->transform().set_rotation(ho::euler(0.0f, 130.0f, 0.0f));
        squirrel_at(5.0f, vec3(2.0f, 0.0f, 4.0f));
        return e;
    }
    ho::Object* dead_body() {
        for (ho::Object* o : world.objects())
            if (o->name() == "Dead Snake" && !o->is_template() && !o->destroy_pending()) return o;
        return nullptr;
    }
    int vibrations() { return world.service<ho::Device>().vibrations(); }
};

TEST_F(DeathTest, TheDeadBodyTakesEveryNamedPartsPoseAndAPartWithoutANamesakeKeepsItsOwn) {
    game::Enemy* e = modelled_snake();
    steps(20);
    e->anim->clips().cross_fade("move", 0.0f);
    steps(10);
    e->power(100.0f);
    steps(1);
    ASSERT_FALSE(e->object().active_self());
    ho::Object* body = dead_body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(vibrations(), 1);
    EXPECT_LT(glm::length(body->transform().position() - e->transform().position()), 1e-5f);
    int matched = 0;
    for (const char* part : {"Body", "Body/Head", "Body/Head/Jaw", "Body/Seg 1", "Body/Seg 1/Seg 2/Seg 3/Seg 4"}) {
        SCOPED_TRACE(part);
        ho::Object* living = e->object().find(part);
        ho::Object* dead = body->find(part);
        ASSERT_TRUE(living);
        ASSERT_TRUE(dead);
        EXPECT_LT(glm::length(dead->transform().position() - living->transform().position()), 1e-4f);
        EXPECT_GT(std::abs(glm::dot(dead->transform().rotation(), living->transform().rotation())), 0.9999f);
        ++matched;
    }
    EXPECT_EQ(matched, 5);
    EXPECT_EQ(body->find("Ghost")->transform().local_position(), vec3(0.0f, 2.0f, 0.0f));
}

TEST_F(DeathTest, TheDeadBodyGoesAfterFiveSecondsAndTheBarStaysReadable) {
    game::Enemy* e = modelled_snake();
    steps(2);
    e->power(100.0f);
    steps(1);
    ASSERT_NE(dead_body(), nullptr);
    steps(245);  // 4.9 s
    EXPECT_NE(dead_body(), nullptr);
    steps(10);
    EXPECT_EQ(dead_body(), nullptr);
    EXPECT_LT(e->healthbar->fill_amount(), 0.1f);
    EXPECT_FALSE(e->object().active_self());
}

TEST_F(DeathTest, WithNoDeadBodyTemplateNothingHappensNoVibrationAndItLivesOn) {
    game::Enemy* e = modelled_snake(false);
    steps(2);
    e->power(100.0f);
    steps(3);
    EXPECT_TRUE(e->object().active_self());
    EXPECT_EQ(vibrations(), 0);
    EXPECT_EQ(dead_body(), nullptr);
}

}  // namespace
}  // namespace creature_test
