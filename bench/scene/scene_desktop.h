// The scene benchmarks' desktop: the fixture of `items` launchers over a stretched 1920 x 1080 JPEG wallpaper.
#pragma once
#include "support/fixture_desktop.h"

class SceneDesktop : public zmvo_test::FixtureDesktop
{
  public:
    explicit SceneDesktop(int items);
};
