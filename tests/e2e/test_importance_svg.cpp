// ardel_importance_svg: a well-formed standalone SVG with a panel per class, a band of a cell
// per position, darker where the fixture forest's known matches fall; bad input one line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

#ifdef ARDEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kImportanceProgram = ARDEL_IMPORTANCE_SVG_PROGRAM;
const fs::path kFixtureFolder = fs::path(ARDEL_FIXTURES) / "importance";

// A band's cell: its position, weight and darkness, and where it is drawn.
struct Cell {
  int position;
  double weight, darkness, x, width;
};
struct Panel {
  std::string class_number;
  std::vector<Cell> cells;
  int band_cells = -1;  // what the band says it holds
};
struct Picture {
  bool well_formed = false;
  bool outside_references = false;  // a script, or an element that fetches anything
  std::vector<Panel> panels;
};

#ifdef ARDEL_HAVE_LIBXML2
std::string attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The panels and their cells, in document order.
Picture parse(const std::string& svg) {
  Picture picture;
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "importance.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return picture;
  picture.well_formed = true;
  const auto walk = [&](auto&& self, xmlNodePtr node) -> void {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      const std::string name = reinterpret_cast<const char*>(node->name), kind = attribute(node, "class");
      if (name == "script" || name == "image" || name == "use" || !attribute(node, "href").empty())
        picture.outside_references = true;
      if (kind == "class-panel") picture.panels.push_back(Panel{attribute(node, "data-class"), {}});
      if (kind == "band" && !picture.panels.empty())
        picture.panels.back().band_cells = std::stoi(attribute(node, "data-cells"));
      if (kind == "cell" && !picture.panels.empty())
        picture.panels.back().cells.push_back(Cell{std::stoi(attribute(node, "data-position")),
                                                   std::stod(attribute(node, "data-weight")),
                                                   std::stod(attribute(node, "data-darkness")),
                                                   std::stod(attribute(node, "x")), std::stod(attribute(node, "width"))});
      self(self, node->children);
    }
  };
  walk(walk, xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return picture;
}
constexpr bool kHaveXml = true;
#else
Picture parse(const std::string&) { return {}; }
constexpr bool kHaveXml = false;
#endif

struct Drawn {
  RunResult run;
  std::string svg;
  bool written = false;
};

// The program run in a folder holding the fixture's forest, its tree and training file.
Drawn draw(const std::vector<std::string>& arguments, const std::string& picture) {
  ScratchFolder scratch;
  for (const char* name : {"forest", "tree", "train.txt"})
    write_file(scratch.path() / name, read_file(kFixtureFolder / name));
  write_file(scratch.path() / "three", "ardel forest 1\nchannels 3\ntrees 1\n");
  write_file(scratch.path() / "three_tree", "ardel channels 3\n");
  Drawn drawn{run_program(kImportanceProgram, arguments, scratch.path()), {}, fs::exists(scratch.path() / picture)};
  if (drawn.written) drawn.svg = read_file(scratch.path() / picture);
  return drawn;
}

// The fixture's three trees split its two classes with the gain ln 2 each, their best matches
// known: a class-1 series matches over 4..6 in the trees of values and of differences and at 5
// in the tree of every second value; a class-0 series at 8..10 and 9.
TEST(ImportanceSvg, TheBandIsDarkestWhereTheKnownMatchesFall) {
  if (!kHaveXml) {
    if (running_in_ci()) FAIL() << "built without libxml2";
    GTEST_SKIP() << "built without libxml2 (Debian libxml2-dev): structure not checked";
  }
  const Drawn drawn = draw({"forest", "train.txt", "4", "2"}, "forest_importance.svg");
  ASSERT_EQ(drawn.run.status, 0) << drawn.run.console;
  EXPECT_EQ(drawn.run.console, "forest_importance.svg\n");
  EXPECT_EQ(drawn.run.errors, "ardel_importance_svg: wrote the picture to forest_importance.svg\n");
  const Picture picture = parse(drawn.svg);
  ASSERT_TRUE(picture.well_formed);
  EXPECT_FALSE(picture.outside_references);
  ASSERT_EQ(picture.panels.size(), 2u);
  const std::map<std::string, std::vector<int>> darkest_first{{"0", {9, 8, 10}}, {"1", {5, 4, 6}}};
  for (const Panel& panel : picture.panels) {
    ASSERT_EQ(panel.cells.size(), 12u);
    EXPECT_EQ(panel.band_cells, 12);
    for (size_t p = 0; p < panel.cells.size(); ++p) {
      EXPECT_EQ(panel.cells[p].position, static_cast<int>(p));
      if (p > 0) {  // side by side, left to right, each reaching half a unit under the next: no gap
        EXPECT_NEAR(panel.cells[p].x, panel.cells[p - 1].x + panel.cells[p - 1].width - 0.5, 0.02);
      }
    }
    const std::vector<int>& matched = darkest_first.at(panel.class_number);
    EXPECT_NEAR(panel.cells[static_cast<size_t>(matched[0])].darkness, 0.8, 1e-9);  // the largest weight
    EXPECT_GT(panel.cells[static_cast<size_t>(matched[0])].darkness, panel.cells[static_cast<size_t>(matched[1])].darkness);
    EXPECT_EQ(panel.cells[static_cast<size_t>(matched[1])].darkness, panel.cells[static_cast<size_t>(matched[2])].darkness);
    for (const Cell& cell : panel.cells)
      if (cell.position < matched[1] || cell.position > matched[2]) {
        EXPECT_EQ(cell.weight, 0.0) << cell.position;
        EXPECT_EQ(cell.darkness, 0.0) << cell.position;
      }
  }
  EXPECT_EQ(picture.panels[0].class_number, "0");
  EXPECT_EQ(picture.panels[1].class_number, "1");
  EXPECT_NE(drawn.svg.find(">label 1: the mean of its 2 series<"), std::string::npos);
}

// A tree file is a forest of one tree reading every value: its matches alone.
TEST(ImportanceSvg, ATreeFileIsDrawnAsAForestOfOneTree) {
  const Drawn drawn = draw({"tree", "train.txt", "4", "2"}, "tree_importance.svg");
  ASSERT_EQ(drawn.run.status, 0) << drawn.run.console;
  EXPECT_EQ(drawn.run.console, "tree_importance.svg\n");
  EXPECT_NE(drawn.svg.find("data-position=\"4\" data-weight=\"0.693147\""), std::string::npos);
  EXPECT_NE(drawn.svg.find("data-position=\"6\" data-weight=\"0.693147\""), std::string::npos);
  EXPECT_NE(drawn.svg.find("data-position=\"10\" data-weight=\"0.693147\""), std::string::npos);
  EXPECT_NE(drawn.svg.find("data-position=\"7\" data-weight=\"0\""), std::string::npos);
}

TEST(ImportanceSvg, BadArgumentsAreOneErrorLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
  };
  const Case cases[] = {
      {{"forest", "train.txt", "4"}, "ERROR!!! usage: ardel_importance_svg tree_file train_file N C\n"},
      {{"forest", "train.txt", "4", "2", "5"}, "ERROR!!! unexpected argument \"5\" after C\n"},
      {{"forest", "train.txt", "x", "2"}, "ERROR!!! N must be a number, not \"x\"\n"},
      {{"forest", "train.txt", "4", "2", "--tree=1"}, "ERROR!!! unknown option \"--tree=1\" (the options are --help)\n"},
      {{"missing", "train.txt", "4", "2"}, "ERROR : cannot open the tree file missing\n"},
      {{"forest", "missing.txt", "4", "2"}, "ERROR : cannot open the training file missing.txt\n"},
      {{"three", "train.txt", "4", "2"},
       "ERROR : the forest file three is a forest of 3 channels (learned from multivariate series): "
       "ardel_importance_svg reads forests of one channel only\n"},
      {{"three_tree", "train.txt", "4", "2"},
       "ERROR : the tree file three_tree is a tree of 3 channels (learned from multivariate series): "
       "ardel_importance_svg reads trees of one channel only\n"},
      {{"/dev/zero", "train.txt", "4", "2"},
       "ERROR : bad tree file /dev/zero, line 1: the file holds a NUL byte: it is not a text file\n"},
      {{"train.txt", "train.txt", "4", "2"},
       "ERROR : bad tree file train.txt, line 1: a node number (1 or more) was expected, not \"1 0 0 0 0 1 5 1 0 0 "
       "0 0 0\"\n"},
  };
  for (const Case& c : cases) {
    const Drawn drawn = draw(c.arguments, c.arguments[0] + "_importance.svg");
    EXPECT_EQ(drawn.run.console, c.console);
    EXPECT_EQ(drawn.run.status, 1) << c.console;
    EXPECT_FALSE(drawn.written) << c.console;
  }
  const Drawn help = draw({"--help"}, "forest_importance.svg");
  EXPECT_EQ(help.run.console.rfind("usage: ardel_importance_svg tree_file train_file N C\n", 0), 0u);
  EXPECT_EQ(help.run.status, 0);
}

}  // namespace
}  // namespace ardel::test
