/*
 * Makes test input from a seed: listings as lines of text, their joined form, and a table of
 * nested calls. A listing is either a plausible project whose parts agree with one another or a
 * tangled one full of colliding names and odd entries. Both start with modules and routine names,
 * then write the code, then the sections that locate routines and variables, with later steps
 * drawing on the names made earlier. One Random is passed by reference through each build, so
 * adding, removing or moving a single draw changes what is generated after it.
 */
#include "testing/generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace vantrel::testing {

namespace {

// SplitMix64: small, fast and fully specified, so a seed gives the same listing everywhere.
class Random {
 public:
  // The added constant gives seed 0 a nonzero starting state too.
  explicit Random(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

  // The state moves on by a fixed odd step and a mixed copy is returned, so the state visits all
  // 2^64 values before it repeats. Unsigned overflow simply wraps, which the method relies on.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. bound - 1; 0 for a bound of 0.
  std::uint32_t Below(std::uint32_t bound) {
    // A bound of 0 returns before the division and uses up no draw.
    return bound == 0 ? 0 : static_cast<std::uint32_t>(Next() % bound);
  }
  // Percent(0) is never true and Percent(100) always is, and each call still takes one draw.
  bool Percent(std::uint32_t percent) { return Below(100) < percent; }
  template <class T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    // The result refers into the array, so a pick from a temporary array has to be copied within
    // the same expression.
    return items[Below(static_cast<std::uint32_t>(N))];
  }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    // The vector must not be empty: Below(0) gives 0, and items[0] would lie outside it. Callers
    // test the lists that can be empty before they pick.
    return items[Below(static_cast<std::uint32_t>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

// digits is a minimum filled up with zeros: Hex(10, 4) gives 0x000A, while Hex(0x20000000, 4)
// keeps all eight digits.
std::string Hex(std::uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

constexpr std::array<std::string_view, 30> kUnitWords = {
    "Motor", "Uart",   "Adc",    "Pwm",    "Lcd",      "Keypad",  "Timer", "Spi",
    "I2c",   "Can",    "Eeprom", "Flash",  "Rtc",      "Gpio",    "Dma",   "Usb",
    "Led",   "Buzzer", "Sensor", "Filter", "Maths",    "Strings", "Conv",  "Delays",
    "Menu",  "Sound",  "Power",  "Clock",  "Watchdog", "Logger"};
constexpr std::array<std::string_view, 18> kVerbs = {
    "Init", "Start",   "Stop",  "Read",  "Write",  "Set",     "Get",     "Update", "Reset",
    "Send", "Receive", "Check", "Clear", "Handle", "Process", "Compute", "Show",   "Wait"};
constexpr std::array<std::string_view, 14> kNouns = {"",     "Speed", "Value",  "Buffer", "Flag",
                                                     "Mode", "State", "Byte",   "Word",   "Char",
                                                     "Data", "Level", "Config", "Status"};
constexpr std::array<std::string_view, 12> kLocals = {
    "i", "j", "count", "tmp", "index", "value", "duty", "result", "ch", "start", "limit", "scaled"};
// Each entry is padded to eleven characters so that operands line up, which is why Instruction
// tests with starts_with instead of comparing the whole text.
constexpr std::array<std::string_view, 12> kMnemonics = {
    "MOVF       ", "MOVWF      ", "CLRF       ", "CALL       ", "BTFSC      ", "BRA        ",
    "ADDWF      ", "SUBWF      ", "INCF       ", "MOVLW      ", "MOVFF      ", "RETURN     "};
constexpr std::array<std::string_view, 8> kSourceTexts = {
    "begin",        "end;",          "i := i + 1;",   "if value > limit then",
    "result := 0;", "while true do", "Delay_ms(10);", "rec.count := rec.count + 1;"};

// --- The listing of a plausible project --------------------------------------------------------

struct Unit {
  std::string name;
  std::string extension;
  bool program = false;  // routines named "_Name"
  bool library = false;  // routines named without their module
};

// unit is an index into the vector of units. A routine that is not labelled still gets an entry in
// the routines section, but no label and no code.
struct Routine {
  std::string sectionName;  // as the routines section and the label give it
  std::string shortName;    // what the analysis leaves of it
  std::uint32_t unit = 0;
  bool labelled = true;
};

// Unit 0 is the program, present even for a count of 0; the others take kUnitWords in order. Each
// further pass through the words adds a number: unit 1 is Motor, unit 31 is Motor2.
std::vector<Unit> MakeUnits(std::uint32_t count) {
  std::vector<Unit> units;
  units.push_back(Unit{"Project", ".mpas", true, false});
  for (std::uint32_t u = 1; u < count; ++u) {
    const std::uint32_t round = (u - 1) / static_cast<std::uint32_t>(kUnitWords.size());
    Unit unit;
    unit.name = std::string(kUnitWords[(u - 1) % kUnitWords.size()]);
    if (round > 0) unit.name += std::to_string(round + 1);
    // The test for .c comes first, so unit 117, a multiple of both 13 and 9, gets .c.
    unit.extension = u % 13 == 0 ? ".c" : (u % 9 == 0 ? ".mbas" : ".mpas");
    // From three units on the last is the library, which leaves room for the program and at least
    // one ordinary module.
    if (count >= 3 && u == count - 1) {
      unit.name = "__Lib_" + unit.name;
      unit.library = true;
    }
    units.push_back(std::move(unit));
  }
  return units;
}

std::vector<Routine> MakeRoutines(const GeneratorOptions& options, const std::vector<Unit>& units,
                                  Random& random) {
  std::vector<Routine> routines;
  const std::uint32_t combos = static_cast<std::uint32_t>(kVerbs.size() * kNouns.size());
  for (std::uint32_t i = 0; i < options.routines; ++i) {
    Routine routine;
    // The main routine comes last, as the compiler places it.
    const bool isMain = i + 1 == options.routines;
    // The main routine goes to unit 0, the program, and so becomes _main in the section. Neither
    // main nor a lone unit uses up a draw here.
    routine.unit =
        isMain || units.size() == 1 ? 0 : random.Below(static_cast<std::uint32_t>(units.size()));
    if (isMain) {
      routine.shortName = "main";
    } else {
      // Verbs change fastest, then nouns: i = 0 gives Init, 18 gives InitSpeed. After all 252
      // pairs a number keeps the names apart, so 252 gives Init1 and 504 gives Init2.
      routine.shortName = std::string(kVerbs[i % kVerbs.size()]) +
                          std::string(kNouns[(i / kVerbs.size()) % kNouns.size()]);
      if (i >= combos) routine.shortName += std::to_string(i / combos);
    }
    const Unit& unit = units[routine.unit];
    // InitSpeed is written _InitSpeed in the program, InitSpeed in the library and Motor_InitSpeed
    // in the module Motor.
    if (unit.program) {
      routine.sectionName = "_" + routine.shortName;
    } else if (unit.library) {
      routine.sectionName = routine.shortName;
    } else {
      routine.sectionName = unit.name + "_" + routine.shortName;
    }
    // About two routines in a hundred lose their label. The main routine keeps its own, so a
    // listing with routines has at least one body.
    routine.labelled = isMain || !random.Percent(2);
    routines.push_back(std::move(routine));
  }
  return routines;
}

// Makes one name for each variable, in the shape its kind of owner calls for. The serial number
// ends the local part, so two variables with the same word, such as count7 and count12, still
// differ.
std::vector<std::string> MakeVariables(const GeneratorOptions& options,
                                       const std::vector<Unit>& units,
                                       const std::vector<Routine>& routines, Random& random) {
  std::vector<std::string> names;
  names.reserve(options.variables);
  for (std::uint32_t v = 0; v < options.variables; ++v) {
    const std::string serial = std::to_string(v);
    const Routine* routine = routines.empty() ? nullptr : &random.Pick(routines);
    const Unit& unit = units[random.Below(static_cast<std::uint32_t>(units.size()))];
    const std::string local = std::string(random.Pick(kLocals)) + serial;
    // Of 100 names about 3 are registers, 25 module globals, 25 routine locals, 25 FARG_, 5 FLOC_,
    // 10 flags, 4 ?lstr and 3 __Lib_System_Temp. Without routines, everything from 3 up becomes a
    // module global, which keeps the null pointer away from the branches that read routine.
    const std::uint32_t kind = random.Below(100);
    std::string name;
    if (kind < 3) {
      name = v % 2 == 0 ? "R" + serial : "FSR_Save" + serial;  // registers: no owner
    } else if (kind < 28 || routine == nullptr) {
      name = unit.program ? "_" + local : unit.name + "_" + local;
    } else if (kind < 53) {
      // The local count7 of InitSpeed becomes FLOC_InitSpeed_count7 in the program,
      // InitSpeed_count7 in the library and Motor_InitSpeed_count7 in Motor.
      const Unit& owner = units[routine->unit];
      if (owner.program) {
        name = "FLOC_" + routine->shortName + "_" + local;
      } else if (owner.library) {
        name = routine->shortName + "_" + local;
      } else {
        name = owner.name + "_" + routine->shortName + "_" + local;
      }
    } else if (kind < 78) {
      name = "FARG_" + routine->shortName + "_" + local;
    } else if (kind < 83) {
      name = "FLOC_" + routine->shortName + "_" + local;
    } else if (kind < 93) {
      name = "_" + std::string(random.Pick(kNouns)) + "Flag" + serial;
    } else if (kind < 97) {
      name = "?lstr" + serial + "_" + unit.name;
    } else {
      name = "__Lib_System_Temp" + serial;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Writes one code line and advances the caller's address by two, the size given to every
// instruction here. The second column is worked out from the address alone and says nothing about
// the mnemonic: at 0x0010 it reads 0x0070.
std::string Instruction(Random& random, std::uint64_t& address,
                        const std::vector<std::string>& operands) {
  std::string line = Hex(address, 4) + "\t" + Hex(address * 7 % 0x10000, 4) + "\t\t";
  address += 2;
  const std::string_view mnemonic = random.Pick(kMnemonics);
  line += mnemonic;
  if (mnemonic.starts_with("RETURN") || operands.empty()) {
    line += "0";
  } else {
    line += random.Pick(operands);
    line += "+0, 0";
  }
  return line;
}

std::string Marker(const Unit& unit, std::uint32_t sourceLine, std::string_view text) {
  return ";" + unit.name + unit.extension + "," + std::to_string(sourceLine) + " :: \t\t" +
         std::string(text);
}

std::vector<std::string> RealisticListing(const GeneratorOptions& options) {
  Random random(options.seed);
  // At least one unit is asked for, since routines and variables index into this vector without
  // testing it.
  const std::vector<Unit> units = MakeUnits(std::max<std::uint32_t>(options.units, 1));
  const std::vector<Routine> routines = MakeRoutines(options, units, random);
  const std::vector<std::string> variables = MakeVariables(options, units, routines, random);

  std::vector<std::string> lines;
  lines.reserve(options.codeLines + options.routines + options.variables + 64);
  lines.push_back("; ASM code generated for the project Project");
  lines.push_back("; Device: generic 8-bit target, clock 16 MHz");
  lines.push_back("");

  std::uint32_t labelled = 0;
  for (const Routine& routine : routines) labelled += routine.labelled ? 1 : 0;
  // The label and the begin marker of each labelled routine count towards codeLines, and what
  // remains is shared out as bodies. Ten remaining lines over four routines give 3, 3, 2 and 2. If
  // the fixed lines already use up codeLines the bodies are empty, and the comparison keeps the
  // unsigned subtraction from wrapping.
  const std::uint32_t fixed = 4 + 2 * labelled;
  const std::uint32_t bodyTotal = options.codeLines > fixed ? options.codeLines - fixed : 0;
  const std::uint32_t bodyEach = labelled == 0 ? 0 : bodyTotal / labelled;
  std::uint32_t bodyExtra = labelled == 0 ? 0 : bodyTotal % labelled;

  std::uint64_t address = 0;
  std::vector<std::uint64_t> routineAddress(routines.size(), 0);
  for (std::size_t r = 0; r < routines.size(); ++r) {
    const Routine& routine = routines[r];
    // Stored before the skip, so an unlabelled routine shares the address of the routine after it.
    routineAddress[r] = address;
    if (!routine.labelled) continue;
    const Unit& unit = units[routine.unit];
    std::uint32_t sourceLine = 10 + random.Below(500);
    lines.push_back(routine.sectionName + ":");
    lines.push_back(Marker(unit, sourceLine++, "begin"));
    std::uint32_t body = bodyEach;
    if (bodyExtra > 0) {
      ++body;
      --bodyExtra;
    }
    std::uint32_t innerLabels = 0;
    for (std::uint32_t b = 0; b < body; ++b) {
      // About 15 lines in 100 are source markers, 7 are inner labels and 78 are instructions; of
      // these, only instructions move the address on.
      const std::uint32_t kind = random.Below(100);
      if (kind < 15) {
        lines.push_back(Marker(unit, sourceLine++, random.Pick(kSourceTexts)));
      } else if (kind < 22) {
        lines.push_back("L_" + routine.sectionName + std::to_string(innerLabels++) + ":");
      } else {
        lines.push_back(Instruction(random, address, variables));
      }
    }
    // Moves on even when a body holds no instruction, so two labelled routines never start at the
    // same address.
    address += 2;
  }
  lines.push_back("; end of _main");
  lines.push_back("");

  lines.push_back("//** Routines locations **");
  lines.push_back("//ADDRESS    SIZE    PROCEDURE");
  lines.push_back("//----------------------------------------------");
  for (std::size_t r = 0; r < routines.size(); ++r) {
    // A routine's size is the distance to the next start, or to the end of the code for the last
    // one. An unlabelled routine has a distance of 0, which is raised to 2.
    const std::uint64_t next = r + 1 < routines.size() ? routineAddress[r + 1] : address;
    lines.push_back(Hex(routineAddress[r], 4) + "      [" +
                    std::to_string(std::max<std::uint64_t>(next - routineAddress[r], 2)) + "]    " +
                    routines[r].sectionName);
  }

  lines.push_back("//** Variables locations **");
  lines.push_back("//ADDRESS    SIZE    VARIABLE");
  lines.push_back("//----------------------------------------------");
  // Even seeds place variables from 0x20000000 and odd seeds from 0, so both long and short
  // addresses turn up across seeds.
  const std::uint64_t ramBase = options.seed % 2 == 0 ? 0x20000000 : 0;
  std::uint64_t ram = 0;
  for (const std::string& name : variables) {
    const std::uint32_t size = random.Pick(std::array<std::uint32_t, 6>{1, 1, 2, 2, 4, 16});
    lines.push_back(Hex(ramBase + ram, 4) + "      [" + std::to_string(size) + "]    " + name);
    ram += size;
    // Now and then a variable is followed by an entry of size 0. It takes no room, so the next
    // variable is listed at the same address.
    if (random.Percent(1)) {
      lines.push_back(Hex(ramBase + ram, 4) + "      [0]    " + name + "_shadow");
    }
  }

  lines.push_back("//** Constants locations **");
  lines.push_back("//ADDRESS    SIZE    CONSTANT");
  lines.push_back("//----------------------------------------------");
  lines.push_back("0x0200      [6]    ?ICS?lstr1_Motor");
  return lines;
}

// --- The tangled listing ------------------------------------------------------------------------

// Letters that collide: two ASCII and two Latin-1 letters, each in both cases. The analysis
// upper-cases only ASCII, the label lookup folds Latin-1 as well.
constexpr std::array<std::string_view, 8> kTangledLetters = {"a", "b", "A",    "B",
                                                             "a", "b", "\xE9", "\xC9"};

// One letter, or two in 40 of 100 cases. So few letters make equal names, and names that differ
// only in case, frequent.
std::string Piece(Random& random) {
  std::string piece(random.Pick(kTangledLetters));
  if (random.Percent(40)) piece += random.Pick(kTangledLetters);
  return piece;
}

// The same text in another case, letter by letter at random; the label lookup finds it.
std::string ToggleCase(std::string text, Random& random) {
  for (char& c : text) {
    // Plain char may be signed, and 0xE9 would then be negative and fail the range tests below.
    const auto byte = static_cast<unsigned char>(c);
    if (!random.Percent(50)) continue;
    // Upper and lower case lie 32 apart in ASCII and in Latin-1. 0xF7 and 0xD7 are the division
    // and multiplication signs, which lie in the letter ranges without being letters.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
      c = static_cast<char>(byte - 32);
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
      c = static_cast<char>(byte + 32);
    }
  }
  return text;
}

// Builds a listing whose names can be read in several ways and whose entries vary in form. Routine
// names are made from module names, and variable names from both, so that prefixes overlap on
// purpose.
std::vector<std::string> TangledListing(const GeneratorOptions& options) {
  Random random(options.seed);
  std::vector<std::string> modules;
  for (std::uint32_t u = 0; u < std::max<std::uint32_t>(options.units, 1); ++u) {
    std::string module = Piece(random);
    if (random.Percent(35)) module += "_" + Piece(random);
    if (random.Percent(10)) module = "_" + module;
    // Comes last and so discards whatever was built: some modules have an empty name, and a
    // routine made from one can start with an underscore.
    if (random.Percent(3)) module.clear();
    modules.push_back(module);
  }

  std::vector<std::string> routineNames;
  for (std::uint32_t i = 0; i < options.routines; ++i) {
    const std::string& module = random.Pick(modules);
    std::string name;
    // The shapes are meant to clash. With modules a and a_b, the name a_b_a can be routine b_a of
    // the first or routine a of the second; other cases give a bare module name, an empty name, a
    // missing underscore, a module in another case or a repeat of an earlier name.
    switch (random.Below(11)) {
      case 0:
      case 1:
        name = module + "_" + Piece(random);
        break;
      case 2:
        name = "_" + Piece(random);
        break;
      case 3:
        name = Piece(random);
        break;
      case 4:
        name = module + "_" + random.Pick(modules) + "_" + Piece(random);
        break;
      case 5:
        name = module;
        break;
      case 6:
        name = module + "_" + Piece(random) + "_" + Piece(random);
        break;
      case 7:
        name = random.Percent(50) ? "" : "_";
        break;
      case 8:
        name = module + Piece(random);
        break;
      case 9:
        name = ToggleCase(module, random) + "_" + Piece(random);
        break;
      default:
        name = routineNames.empty() ? Piece(random) : random.Pick(routineNames);
        break;
    }
    routineNames.push_back(name);
  }

  std::vector<std::string> lines;
  lines.push_back("; tangled listing " + std::to_string(options.seed));
  // Draws afresh on each call, giving for example ";a_b.c.mpas,17 :: begin". Some markers have a
  // space after the semicolon, a module name in changed case or a double extension.
  const auto marker = [&]() {
    std::string line = random.Percent(15) ? "; " : ";";
    line += random.Percent(85) ? random.Pick(modules) : ToggleCase(random.Pick(modules), random);
    switch (random.Below(6)) {
      case 0:
        line += ".mbas";
        break;
      case 1:
        line += ".c";
        break;
      case 2:
        line += ".c.mpas";
        break;
      default:
        line += ".mpas";
        break;
    }
    line += ',';
    line += std::to_string(random.Below(400));
    line += " :: ";
    line += random.Percent(30) ? "a.count := 1;" : "begin";
    return line;
  };
  const std::uint32_t codeLines = std::max<std::uint32_t>(options.codeLines, 1);
  // The title line counts as well. One pass adds up to four lines, so the code can run past
  // codeLines by as many as three.
  while (lines.size() < codeLines) {
    const std::uint32_t kind = random.Below(100);
    // Without routine names the values below 40 fall through to the next branch, so a line is
    // still added and the loop still ends.
    if (kind < 40 && !routineNames.empty()) {
      std::string label = random.Pick(routineNames);
      if (random.Percent(50)) label = ToggleCase(label, random);
      lines.push_back((random.Percent(10) ? "  " : "") + label + ":");
      if (random.Percent(10)) lines.push_back(random.Pick(routineNames) + ":");  // never examined
      if (random.Percent(20)) lines.push_back("\tMOVF  " + Piece(random) + "+0, 0");
      lines.push_back(marker());
    } else if (kind < 50) {
      lines.push_back(Piece(random) + "_" + Piece(random) + ":");  // most name no routine
    } else if (kind < 58) {
      lines.push_back("L_" + Piece(random) + ":");
    } else if (kind < 63) {
      lines.push_back(";" + Piece(random) + ":");
    } else if (kind < 75) {
      lines.push_back(marker());
    } else {
      lines.push_back("\tCALL  _" + Piece(random) + ", 0");
    }
  }
  // Now and then a label whose marker never comes: the scan stops there.
  if (random.Percent(15) && !routineNames.empty()) lines.push_back(random.Pick(routineNames) + ":");

  // Half of the listings have the heading with a space before it and a tab after it.
  lines.push_back(random.Percent(50) ? "//** Routines locations **"
                                     : " //** Routines locations **\t");
  lines.push_back("//ADDRESS    SIZE    PROCEDURE");
  lines.push_back(random.Percent(20) ? "//** not yet a boundary" : "//------------------");
  for (const std::string& name : routineNames) {
    // One entry in twenty has neither a readable address nor a readable size, and one has a stray
    // bracket before the size. Each name gets its entry in either case, including empty and
    // repeated names.
    switch (random.Below(20)) {
      case 0:
        lines.push_back("zz [?] " + name);
        break;
      case 1:
        lines.push_back("0x10 ] [4]   " + name + "  ");
        break;
      default:
        lines.push_back(Hex(random.Below(0x10000), 4) + " [4]\t" + name);
        break;
    }
    if (random.Percent(5)) lines.push_back("no brackets " + name);
  }

  lines.push_back("//** Variables locations **");
  lines.push_back("//ADDRESS    SIZE    VARIABLE");
  lines.push_back("//------------------");
  std::vector<std::string> variableNames;
  std::uint32_t accepted = 0;
  // Counts just the entries whose size is above zero. With five variables asked for, two entries
  // of size 0 or -1 in between make seven lines.
  while (accepted < options.variables) {
    std::string name;
    if (!variableNames.empty() && random.Percent(5)) {
      name = random.Pick(variableNames);  // equal names
    } else {
      // Half of the names start with no prefix. The rest get one of four, and the ?lstr prefix
      // sometimes lacks its closing underscore.
      switch (random.Below(8)) {
        case 0:
          name = "_";
          break;
        case 1:
          name = "FARG_";
          break;
        case 2:
          name = "FLOC_";
          break;
        case 3:
          name = "?lstr" + std::to_string(random.Below(10)) + (random.Percent(80) ? "_" : "");
          break;
        default:
          break;
      }
      // One to four parts are joined by underscores and a part may be empty: FARG_ with the parts
      // a, nothing and b gives FARG_a__b.
      const std::uint32_t parts = 1 + random.Below(4);
      for (std::uint32_t p = 0; p < parts; ++p) {
        if (p > 0) name += "_";
        switch (random.Below(6)) {
          case 0:
          case 1:
            name += random.Pick(modules);
            break;
          case 2:
          case 3:
            name += routineNames.empty() ? Piece(random) : random.Pick(routineNames);
            break;
          case 4:
            name += Piece(random);
            break;
          default:
            break;  // an empty part: "__"
        }
      }
      // The prefix is changed along with the rest, so FARG_ may come out as fArG_.
      if (random.Percent(30)) name = ToggleCase(name, random);
    }
    variableNames.push_back(name);

    std::string size;
    bool accepts = true;
    // Spells sizes in several ways: with a dollar sign, with blanks around the digit, in
    // hexadecimal, with a plus sign or in plain decimal. Only 0 and -1 clear accepts.
    switch (random.Below(10)) {
      case 0:
        size = "$4";
        break;
      case 1:
        size = " \t2 ";
        break;
      case 2:
        size = "0x10";
        break;
      case 3:
        size = random.Percent(50) ? "0" : "-1";
        accepts = false;
        break;
      case 4:
        size = "+3";
        break;
      default:
        size = std::to_string(1 + random.Below(64));
        break;
    }
    std::string address;
    switch (random.Below(5)) {
      case 0:
        // The mask keeps the lower 32 bits, so the address never has more than eight digits.
        address = Hex(random.Next() & 0xFFFFFFFF, 8);
        break;
      case 1:
        address = "$" + std::to_string(random.Below(100000));
        break;
      case 2:
        address = std::to_string(random.Below(100000));
        break;
      case 3:
        address = "-" + std::to_string(random.Below(100));
        break;
      default:
        address = Hex(random.Below(0x10000), 4);
        break;
    }
    lines.push_back(address + (random.Percent(50) ? "\t[" : " [") + size + "]  " + name);
    if (accepts) ++accepted;
  }
  // In the other half of the listings the variables section runs to the end of the text.
  if (random.Percent(50)) lines.push_back("//** Constants locations **");
  return lines;
}

}  // namespace

std::vector<std::string> GenerateListing(const GeneratorOptions& options) {
  return options.tangled ? TangledListing(options) : RealisticListing(options);
}

// Each line, the last one too, ends in a carriage return and a line feed, the two characters added
// per line when the size is reserved. No lines give an empty string.
std::string JoinListing(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size() + 2;
  std::string text;
  text.reserve(total);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// In the realistic form some 64,000 of the routines are labelled, which leaves 13 or 14 body lines
// for each. The 400 units run through the word list fourteen times, up to __Lib_I2c14.
GeneratorOptions LargestListingOptions() {
  GeneratorOptions options;
  options.routines = 65536;
  options.variables = 65536;
  options.codeLines = 1000000;
  options.units = 400;
  options.seed = 2024;
  return options;
}

// Writes a call tree as one name per line, indented by one tab per level, and returns exactly
// lineCount lines. Without routine names it makes up R0 to R1999.
std::vector<std::string> GenerateCallerTable(std::uint32_t lineCount,
                                             const std::vector<std::string>& routineNames,
                                             std::uint32_t seed) {
  Random random(seed);
  std::vector<std::string> names = routineNames;
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "R" + std::string.
  if (names.empty()) {
    for (std::uint32_t i = 0; i < 2000; ++i) {
      names.emplace_back("R");
      names.back() += std::to_string(i);
    }
  }
  // The routines form sixteen layers; a routine calls two to five routines of the next three
  // layers, so chains end within sixteen calls, as deep as real programs on small devices go,
  // and the callees of each routine are fixed, as in a real program.
  constexpr std::uint32_t kLayers = 16;
  const auto count = static_cast<std::uint32_t>(names.size());
  // With 2000 names a layer holds 125, and with fewer than sixteen names it holds one.
  const std::uint32_t perLayer = std::max<std::uint32_t>(1, count / kLayers);
  std::vector<std::vector<std::uint32_t>> callees(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // R0 may call R125 to R499, the next three layers. Callees always have a higher index than
    // their caller, so there are no cycles; R1990 would start at 2000, past the end, and calls
    // nothing. The same callee may be drawn twice.
    const std::uint32_t firstCallee = (i / perLayer + 1) * perLayer;
    if (firstCallee >= count) continue;
    const std::uint32_t span = std::min(count - firstCallee, 3 * perLayer);
    const std::uint32_t calls = 2 + random.Below(4);
    for (std::uint32_t c = 0; c < calls; ++c)
      callees[i].push_back(firstCallee + random.Below(span));
  }
  std::vector<std::string> lines;
  lines.reserve(lineCount);
  // Depth-first, written out at every call site, until the table is full.
  struct Frame {
    std::uint32_t routine;
    std::uint32_t depth;
  };
  std::vector<Frame> stack;
  // Drops lines once the table is full, so callers need not check.
  const auto emit = [&](std::string_view name, std::uint32_t depth) {
    if (lines.size() < lineCount) lines.push_back(std::string(depth, '\t') + std::string(name));
  };
  // Alternates between the two roots until the table is full. Each round writes at least its root
  // line, so the loop ends even when both trees are small.
  for (std::uint32_t root = 0; lines.size() < lineCount; root = (root + 1) % 2) {
    // main's tree takes four fifths of the table at most, so the interrupt's gets its turn.
    const std::size_t limit = root == 0 ? std::size_t{lineCount} * 4 / 5 : lineCount;
    emit(root == 0 ? "main" : "Interrupt", 0);
    // The interrupt enters halfway through the names, at R1000 of 2000, so its tree is shallower
    // than main's and can share routines with it.
    stack.push_back({root == 0 ? 0u : count / 2, 1});
    // With 1000 lines main's tree stops at 800. If main's turn comes again after that, it adds its
    // root line and nothing more.
    while (!stack.empty() && lines.size() < limit) {
      const Frame frame = stack.back();
      stack.pop_back();
      // The helper replaces just the name on this line; the callees of the routine it stands for
      // still follow below it.
      if (random.Percent(2)) {
        emit("Asm_Helper" + std::to_string(random.Below(10)), frame.depth);
      } else {
        emit(names[frame.routine], frame.depth);
      }
      const std::vector<std::uint32_t>& next = callees[frame.routine];
      // Pushed in reverse, so the first callee is popped first and its whole subtree is written
      // before the second.
      for (auto it = next.rbegin(); it != next.rend(); ++it)
        stack.push_back({*it, frame.depth + 1});
    }
    // Reaching the limit leaves frames behind, which would otherwise be written under the next
    // root.
    stack.clear();
  }
  return lines;
}

}  // namespace vantrel::testing
