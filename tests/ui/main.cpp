// The windows' tests run inside the program's own application object, so errors, keys and the
// wheel pass through the same handling as in the program.

#include <gtest/gtest.h>

#include "core/settings/paths.h"
#include "support/temp_dir.h"
#include "ui/framework/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // One settings folder for the run: the child windows share one settings-file object for
  // the life of the process.
  const zorvat::test::TempDir config;
  const zorvat::test::ScopedEnv configHome("XDG_CONFIG_HOME", config.Path().c_str());
  const zorvat::test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  zorvat::SetAppTitle("Zorvat");
  zorvat::ZorvatApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
