// soles: where the character's soles land on the background pictures over
// long seeded runs, and with the generator's ground masks how many of them
// fall on ground a person could stand on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/headless/command.h"
#include "platform/headless/options.h"
#include "preview/soles.h"
#include "runtime/saver_settings.h"

namespace {

struct SolesOptions {
  std::vector<int> characters;
  std::vector<uint32_t> seeds;
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> fits;
  int ticks = 30000;
  std::string masks;
  double minShare = 0;
  bool each = false;
  bool trace = false;
};

void usage(FILE* to) {
  std::fprintf(to,
               "usage: orvae-preview soles [options]\n"
               "  --character C   1 the boy, 2 the girl (repeatable; default both)\n"
               "  --seed S        seed of a run (repeatable; default 1, 2 and 3)\n"
               "  --size WxH      window size (repeatable; default 160x120, 192x108 and 160x128,\n"
               "                  that is 4:3, 16:9 and 5:4: the placement depends on the aspect alone)\n"
               "  --fit F         0 the picture in a centred 4:3 rectangle, 1 over the whole window\n"
               "                  (repeatable; default both)\n"
               "  --ticks N       ticks per run (default 30000, ten minutes)\n"
               "  --masks DIR     the ground masks bg120_ground.pgm ... bg123_ground.pgm in DIR (the\n"
               "                  generator writes them to generated/ground): report the share on ground\n"
               "  --min-share P   with --masks, exit with status 1 when any picture's share on ground,\n"
               "                  for any character, fit and size, is below P percent\n"
               "  --each          a report per run as well as the whole\n"
               "  --trace         keep the scene's trace lines (to compare a run with 'run --trace')\n"
               "Each tick the lowest vertex of the skinned character is projected through the frame's\n"
               "camera onto the window and into the coordinates of the picture shown.\n");
}

int parseOptions(int argc, char** argv, SolesOptions* o) {
  const std::vector<CommandOption> options = {
      numberListOption("--character", CHARACTER_BOY, CHARACTER_GIRL, &o->characters, "needs 1 or 2"),
      seedOption([=](uint32_t seed) { o->seeds.push_back(seed); }),
      sizeOption([=](int w, int h) { o->sizes.emplace_back(w, h); }),
      numberListOption("--fit", 0, 1, &o->fits, "needs 0 or 1"),
      numberOption("--ticks", 1, 100000000, &o->ticks, "needs a tick count of at least 1"),
      textOption("--masks", &o->masks, "needs a folder"),
      {"--min-share", 1,
       [=](const char* const* v) -> const char* {
         return parseDecimal(v[0], 0, 100, &o->minShare) ? nullptr : "needs a percentage";
       }},
      switchOption("--each", &o->each),
      switchOption("--trace", &o->trace),
  };
  const int status = parseCommandOptions("soles", argc, argv, options, usage);
  if (status != 0) return status;
  if (o->characters.empty()) o->characters = {CHARACTER_BOY, CHARACTER_GIRL};
  if (o->seeds.empty()) o->seeds = {1, 2, 3};
  if (o->sizes.empty()) o->sizes = {{160, 120}, {192, 108}, {160, 128}};
  if (o->fits.empty()) o->fits = {0, 1};
  return 0;
}

int runSolesCommand(int argc, char** argv) {
  SolesOptions o;
  const int status = parseOptions(argc, argv, &o);
  if (status != 0) return status < 0 ? 0 : status;
  GroundMask masks[SOLE_PICTURES];
  const bool withMasks = !o.masks.empty();
  for (int p = 0; withMasks && p < SOLE_PICTURES; ++p) {
    std::string why;
    if (!readGroundMask(o.masks + "/bg" + std::to_string(120 + p) + "_ground.pgm", &masks[p], &why)) {
      std::fprintf(stderr, "soles: %s\n", why.c_str());
      return 1;
    }
  }
  if (!o.trace) setTraceSink(nullptr, nullptr);
  SoleTally whole;
  double worst = 100;
  std::string worstRun;
  for (int c : o.characters) {
    SoleTally character;
    for (int fit : o.fits)
      for (const auto& size : o.sizes) {
        SoleTally group;
        for (uint32_t seed : o.seeds) {
          SoleTally one;
          runSoles(SoleRun{c, seed, size.first, size.second, fit != 0, o.ticks}, withMasks ? masks : nullptr, &one);
          if (o.each) {
            std::printf("== character %d, seed %u, %dx%d, fit %d\n%s", c, seed, size.first, size.second, fit,
                        describeSoles(one, withMasks).c_str());
          }
          group.merge(one);
        }
        std::printf(
            "character %d, %dx%d, fit %d, %zu seeds: on the picture %.2f %%, v median %.2f, 1 %%..99 %% "
            "%.2f..%.2f",
            c, size.first, size.second, fit, o.seeds.size(), group.ticks ? 100.0 * group.onPicture / group.ticks : 0.0,
            soleRowQuantile(group, 0.5), soleRowQuantile(group, 0.01), soleRowQuantile(group, 0.99));
        for (int p = 0; withMasks && p < SOLE_PICTURES; ++p) {
          const double share = group.onPicture ? 100.0 * group.onGround[p] / group.onPicture : 100.0;
          std::printf("%s bg%d %.2f %%", p == 0 ? "; on ground" : ",", 120 + p, share);
          if (share < worst) {
            worst = share;
            worstRun = "character " + std::to_string(c) + ", " + std::to_string(size.first) + "x" +
                       std::to_string(size.second) + ", fit " + std::to_string(fit) + ", bg" + std::to_string(120 + p);
          }
        }
        std::printf("\n");
        character.merge(group);
      }
    std::printf("== character %d, all runs\n%s", c, describeSoles(character, withMasks).c_str());
    whole.merge(character);
  }
  resetTraceSink();
  if (o.characters.size() > 1) std::printf("== all runs\n%s", describeSoles(whole, withMasks).c_str());
  if (withMasks) {
    std::printf("lowest share on ground: %.2f %% (%s)\n", worst, worstRun.c_str());
    if (worst < o.minShare) return 1;
  }
  return 0;
}

}  // namespace

static const CommandRegistrar reg{
    {"soles", "where the character's soles land on the background pictures, and how many on ground", runSolesCommand}};
