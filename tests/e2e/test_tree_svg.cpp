// ardel_tree_svg: well-formed standalone SVG, one box per record, the file's numbers shown,
// boxes apart and text inside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "tests/e2e/forest_trees.h"
#include "tests/e2e/run_program.h"

#ifdef ARDEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kSvgProgram = ARDEL_TREE_SVG_PROGRAM;

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

#ifdef ARDEL_HAVE_LIBXML2
// Every element of a well-formed document, in document order; fails the test otherwise.
std::vector<Element> parse(const std::string& svg) {
  std::vector<Element> elements;
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "tree.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << "not well-formed XML";
  if (doc == nullptr) return elements;
  const auto walk = [&](auto&& self, xmlNodePtr node) -> void {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      Element e;
      e.name = reinterpret_cast<const char*>(node->name);
      for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
        e.attributes[reinterpret_cast<const char*>(a->name)] = reinterpret_cast<const char*>(value);
        xmlFree(value);
      }
      xmlChar* text = xmlNodeGetContent(node);
      e.text = reinterpret_cast<const char*>(text);
      xmlFree(text);
      elements.push_back(e);
      self(self, node->children);
    }
  };
  walk(walk, xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return elements;
}
#endif

std::vector<Element> of_class(const std::vector<Element>& all, const std::string& kind) {
  std::vector<Element> found;
  for (const Element& e : all)
    if (e.attributes.count("class") != 0 && e.attributes.at("class") == kind) found.push_back(e);
  return found;
}

double attribute(const Element& e, const char* name) { return std::stod(e.attributes.at(name)); }

struct Drawn {
  RunResult run;
  std::string svg;
  std::vector<Element> elements;
};

Drawn draw(const std::string& tree, const std::vector<std::string>& test = {},
           const std::string& series = "") {
  ScratchFolder scratch;
  write_file(scratch.path() / "t_tree", tree);
  if (!series.empty()) write_file(scratch.path() / "test.txt", series);
  std::vector<std::string> arguments{"t_tree"};
  arguments.insert(arguments.end(), test.begin(), test.end());
  Drawn drawn{run_program(kSvgProgram, arguments, scratch.path()), {}, {}};
  drawn.svg = read_file(scratch.path() / "t_tree.svg");
#ifdef ARDEL_HAVE_LIBXML2
  if (drawn.run.status == 0) drawn.elements = parse(drawn.svg);
#endif
  return drawn;
}

// No two boxes meet, and every text inside a box fits it at the width the drawing allows for.
void expect_readable(const std::vector<Element>& elements) {
  std::vector<Element> boxes = of_class(elements, "node");
  const std::vector<Element> leaves = of_class(elements, "leaf");
  boxes.insert(boxes.end(), leaves.begin(), leaves.end());
  for (size_t a = 0; a < boxes.size(); ++a)
    for (size_t b = a + 1; b < boxes.size(); ++b) {
      const bool apart = attribute(boxes[a], "x") + attribute(boxes[a], "width") <= attribute(boxes[b], "x") ||
                         attribute(boxes[b], "x") + attribute(boxes[b], "width") <= attribute(boxes[a], "x") ||
                         attribute(boxes[a], "y") + attribute(boxes[a], "height") <= attribute(boxes[b], "y") ||
                         attribute(boxes[b], "y") + attribute(boxes[b], "height") <= attribute(boxes[a], "y");
      EXPECT_TRUE(apart) << boxes[a].attributes.at("data-node") << " and " << boxes[b].attributes.at("data-node");
    }
  for (const char* kind : {"number", "class", "length", "correct"})
    for (const Element& t : of_class(elements, kind))
      EXPECT_LE(0.62 * attribute(t, "font-size") * t.text.size(), 150 - 12 + 0.01) << t.text;
  for (const Element& t : of_class(elements, "split"))  // half a box each
    EXPECT_LE(0.62 * attribute(t, "font-size") * t.text.size(), 75 - 9 + 0.01) << t.text;
}

#define REQUIRE_XML()                                                                   \
  do {                                                                                   \
    if (!kHaveXml) {                                                                     \
      if (running_in_ci()) FAIL() << "built without libxml2";                            \
      GTEST_SKIP() << "built without libxml2 (Debian libxml2-dev): structure not checked"; \
    }                                                                                    \
  } while (0)

#ifdef ARDEL_HAVE_LIBXML2
constexpr bool kHaveXml = true;
#else
constexpr bool kHaveXml = false;
#endif

TEST(TreeSvg, SingleLeaf) {
  REQUIRE_XML();
  const Drawn drawn = draw("1\n0\n2\n");
  EXPECT_EQ(drawn.run.console, "t_tree.svg\n");
  EXPECT_EQ(drawn.run.status, 0);
  EXPECT_EQ(of_class(drawn.elements, "leaf").size(), 1u);
  EXPECT_EQ(of_class(drawn.elements, "node").size(), 0u);
  EXPECT_EQ(of_class(drawn.elements, "class").at(0).text, "class 2");
  EXPECT_EQ(drawn.svg.find("<script"), std::string::npos);
  EXPECT_EQ(drawn.svg.find("href"), std::string::npos);
  EXPECT_NE(drawn.svg.find("viewBox=\"0 0 "), std::string::npos);
}

TEST(TreeSvg, RootWithTwoLeavesShowsTheFilesNumbers) {
  REQUIRE_XML();
  const Drawn drawn = draw("1\n3\n1.67303\n9 0 0 \n2\n0\n1\n3\n0\n0\n");
  ASSERT_EQ(of_class(drawn.elements, "node").size(), 1u);
  ASSERT_EQ(of_class(drawn.elements, "leaf").size(), 2u);
  EXPECT_EQ(of_class(drawn.elements, "number").at(0).text, "node 1");
  EXPECT_EQ(of_class(drawn.elements, "length").at(0).text, "length 3");
  const auto splits = of_class(drawn.elements, "split");
  ASSERT_EQ(splits.size(), 2u);
  EXPECT_EQ(splits[0].text, "<= 1.67303");
  EXPECT_EQ(splits[1].text, "> 1.67303");
  // The lower child, node 2 (class 1), is drawn left of the upper one.
  const auto leaves = of_class(drawn.elements, "leaf");
  const Element& two = leaves[0].attributes.at("data-node") == "2" ? leaves[0] : leaves[1];
  const Element& three = &two == &leaves[0] ? leaves[1] : leaves[0];
  EXPECT_LT(attribute(two, "x"), attribute(three, "x"));
  const auto polyline = of_class(drawn.elements, "shapelet");
  ASSERT_EQ(polyline.size(), 1u);
  EXPECT_EQ(std::count(polyline[0].attributes.at("points").begin(),
                       polyline[0].attributes.at("points").end(), ','), 3);
  expect_readable(drawn.elements);
}

// A leaf names its class by the label it knows: the words of the labels file beside the tree,
// else the labels of the test file drawn with, as the file writes them; only the class number
// without either. The explanation's leaf names its class and the series' so too.
TEST(TreeSvg, LeavesNameTheirLabels) {
  REQUIRE_XML();
  // The root sends 3 5 (distance 0 to -1 1) to node 2, of class 0; 5 3 to node 3, of class 1.
  const std::string tree = "1\n2\n0.5\n-1 1 \n2\n0\n0\n3\n0\n1\n";
  const struct {
    std::string labels_file;  // beside the tree; empty for none
    std::vector<std::string> test;
    std::string series;
    std::vector<std::string> leaves;  // node 2's, node 3's
    std::string outcome;              // of --explain=1
  } cases[] = {
      {"", {}, "", {"class 0", "class 1"}, ""},
      {"", {"test.txt", "2", "2"}, "2 3 5\n1 5 3\n", {"label 2 (class 0)", "label 1"},
       "leaf 2: label 2 (class 0); series 1 is of label 2 (class 0) (right)"},
      {"", {"test.txt", "3", "2"}, "0 3 5\n3.5 5 3\n2 3 5\n", {"label 0 or 2 (class 0)", "label 3.5 (class 1)"},
       "leaf 2: label 0 or 2 (class 0); series 1 is of label 0 or 2 (class 0) (right)"},
      {"", {"test.txt", "1", "2"}, "1 3 5\n", {"class 0", "label 1"}, "leaf 2: class 0; series 1 is of label 1 (wrong)"},
      {"ardel labels 1\nup\ndown\n", {}, "", {"label up (class 0)", "label down (class 1)"}, ""},
      {"ardel labels 1\nup\ndown\n", {"test.ts", "1", "2"},
       "@problemName t\n@univariate true\n@classLabel true down up\n@data\n3,5:down\n",
       {"label up (class 0)", "label down (class 1)"},
       "leaf 2: label up (class 0); series 1 is of label down (class 1) (wrong)"},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    write_file(scratch.path() / "t_tree", tree);
    if (!c.labels_file.empty()) write_file(scratch.path() / "t_tree.labels", c.labels_file);
    if (!c.test.empty()) write_file(scratch.path() / c.test[0], c.series);
    std::vector<std::string> arguments{"t_tree"};
    arguments.insert(arguments.end(), c.test.begin(), c.test.end());
    const RunResult run = run_program(kSvgProgram, arguments, scratch.path());
    ASSERT_EQ(run.status, 0) << run.console;
    std::vector<std::string> texts;
    for (const Element& text : of_class(parse(read_file(scratch.path() / "t_tree.svg")), "class"))
      texts.push_back(text.text);
    EXPECT_EQ(texts, c.leaves) << c.series;
    if (c.outcome.empty()) continue;
    arguments.push_back("--explain=1");
    ASSERT_EQ(run_program(kSvgProgram, arguments, scratch.path()).status, 0);
    const std::vector<Element> outcome =
        of_class(parse(read_file(scratch.path() / "t_tree_explain_1.svg")), "outcome");
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_EQ(outcome[0].text, c.outcome);
  }
}

TEST(TreeSvg, UnbalancedTreeOfDepthSixWithTestCounts) {
  REQUIRE_XML();
  // Internal nodes 1, 3, 7, 15, 31, 63 down the upper side; a leaf on each lower side.
  std::string tree;
  for (int64_t a : {1, 3, 7, 15, 31, 63}) {
    tree += std::to_string(a) + "\n2\n0.5\n-1 1 \n";
    tree += std::to_string(2 * a) + "\n0\n" + std::to_string(a % 3) + "\n";
  }
  tree += "127\n0\n1\n";
  // (3, 5) is at distance 0 from (-1, 1) and goes left at the root; (5, 3) goes right each time.
  const Drawn drawn = draw(tree, {"test.txt", "3", "3"}, "1 3 5\n1 5 3\n0 5 3\n");
  EXPECT_EQ(drawn.run.status, 0);
  EXPECT_EQ(of_class(drawn.elements, "node").size(), 6u);
  EXPECT_EQ(of_class(drawn.elements, "leaf").size(), 7u);
  expect_readable(drawn.elements);
  std::map<std::string, std::string> correct;
  const auto leaves = of_class(drawn.elements, "leaf");
  const auto texts = of_class(drawn.elements, "correct");
  ASSERT_EQ(texts.size(), 7u);
  for (size_t k = 0; k < leaves.size(); ++k) correct[leaves[k].attributes.at("data-node")] = texts[k].text;
  EXPECT_EQ(correct["2"], "1 of 1 correct");    // the (3, 5) series of class 1, leaf 2 of class 1
  EXPECT_EQ(correct["127"], "1 of 2 correct");  // the two (5, 3) series, classes 1 and 0
  const auto reach = of_class(drawn.elements, "reach");
  EXPECT_EQ(reach.at(0).text, "n = 1");
  EXPECT_EQ(reach.at(1).text, "n = 2");
}

TEST(TreeSvg, ShapeletsNearTheLargestDoublesArePlotted) {
  const Drawn drawn = draw("1\n3\n1\n1.7e308 -1.7e308 0 \n2\n0\n1\n3\n0\n0\n");
  EXPECT_EQ(drawn.run.status, 0) << drawn.run.console;
  EXPECT_EQ(drawn.svg.find("nan"), std::string::npos);
  EXPECT_EQ(drawn.svg.find("inf"), std::string::npos);
  // Top, bottom and middle of the plot.
  EXPECT_NE(drawn.svg.find("137.0,64.0 204.0,108.0 271.0,86.0\""), std::string::npos) << drawn.svg;
}

TEST(TreeSvg, ErrorsAreOneMessage) {
  const Drawn usage = draw("1\n0\n2\n", {"test.txt"});
  EXPECT_EQ(usage.run.console, "ERROR!!! usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n");
  EXPECT_EQ(usage.run.status, 1);
  const Drawn bad = draw("1\n2\n0.5\n1 2 \n");
  EXPECT_EQ(bad.run.console, "ERROR : bad tree file t_tree, line 1: internal node 1 lacks its child node 2\n");
  EXPECT_EQ(bad.run.status, 1);
  const Drawn word = draw("1\n0\n1\n", {"test.txt", "1", "two"}, "1 1 2\n");
  EXPECT_EQ(word.run.console, "ERROR!!! C must be a number, not \"two\"\n");
  EXPECT_EQ(word.run.status, 1);
  EXPECT_EQ(word.svg, "");
  ScratchFolder scratch;
  write_file(scratch.path() / "t_tree", "1\n0\n1\n");
  const RunResult help = run_program(kSvgProgram, {"t_tree", "test.txt", "1", "-h"}, scratch.path());
  EXPECT_EQ(help.console.rfind("usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n", 0), 0u);
  EXPECT_NE(help.console.find("(counted from 1, 1 to N: the series\n             of index K - 1 in ardel_classify's listing)"),
            std::string::npos) << help.console;
  EXPECT_EQ(help.status, 0);
  EXPECT_FALSE(fs::exists(scratch.path() / "t_tree.svg"));
}

// A forest file without --tree=K is not drawn but named as one, with how to pick a tree; a
// tree's records, copied into a file of their own, draw.
TEST(TreeSvg, AForestFileIsToldApart) {
  ScratchFolder scratch;
  fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf_train.txt");
  ASSERT_EQ(run_program(kForestProgram, {"cbf_train.txt", "30", "3", "--trees=2"}, scratch.path()).status, 0);
  const RunResult forest = run_program(kSvgProgram, {"cbf_train.txt_forest"}, scratch.path());
  EXPECT_EQ(forest.console, "ERROR : the tree file cbf_train.txt_forest is a forest file of 2 trees (written by "
                            "ardel_forest): ardel_tree_svg draws one of its trees, picked with --tree=K (K from 1 "
                            "to 2)\n");
  EXPECT_EQ(forest.status, 1);
  EXPECT_FALSE(fs::exists(scratch.path() / "cbf_train.txt_forest.svg"));
  std::istringstream lines(read_file(scratch.path() / "cbf_train.txt_forest"));
  std::string line, records;
  while (std::getline(lines, line) && line.rfind("records ", 0) != 0) continue;
  for (int r = std::stoi(line.substr(8)); r > 0 && std::getline(lines, line); --r) records += line + "\n";
  write_file(scratch.path() / "tree_1", records);
  const RunResult tree = run_program(kSvgProgram, {"tree_1"}, scratch.path());
  EXPECT_EQ(tree.console, "tree_1.svg\n");
  EXPECT_EQ(tree.status, 0);
}

// --tree=K draws tree K of a forest as its records would draw as a tree file given the test
// series in the tree's view (its shapelets are of that view, its counts those of the view), its
// view named in the title; a bad K, or --tree=K of a tree file, is one ERROR line.
TEST(TreeSvg, TreeKOfAForestIsDrawnInItsView) {
  REQUIRE_XML();
  ScratchFolder scratch;
  for (const std::string name : {"cbf_train.txt", "cbf_test.txt"})
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / name, scratch.path() / name);
  ASSERT_EQ(run_program(kForestProgram, {"cbf_train.txt", "30", "3", "--trees=4"}, scratch.path()).status, 0);
  const ForestTrees forest = forest_trees(read_file(scratch.path() / "cbf_train.txt_forest"));
  ASSERT_EQ(forest.records.size(), 4u);
  const std::string reads[] = {", on the values", ", on the first differences",
                               ", on the values, every 2nd value from value 1",
                               ", on the first differences, every 2nd value from value 1"};
  const std::string test = read_file(scratch.path() / "cbf_test.txt");
  // The picture less its title, which names the file drawn.
  const auto untitled = [](const std::vector<Element>& elements) {
    std::vector<Element> rest;
    for (const Element& e : elements)
      if (e.name != "svg" && (e.attributes.count("class") == 0 || e.attributes.at("class") != "title")) rest.push_back(e);
    return rest;
  };
  const auto same = [](const std::vector<Element>& a, const std::vector<Element>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].name != b[k].name || a[k].attributes != b[k].attributes || a[k].text != b[k].text) return false;
    return true;
  };
  for (size_t t = 0; t < 4; ++t) {
    const std::string k = std::to_string(t + 1), own = "tree_" + k;
    const RunResult drawn =
        run_program(kSvgProgram, {"cbf_train.txt_forest", "--tree=" + k, "cbf_test.txt", "90", "3"}, scratch.path());
    ASSERT_EQ(drawn.console, "cbf_train.txt_forest_tree_" + k + ".svg\n");
    const std::vector<Element> picture = parse(read_file(scratch.path() / ("cbf_train.txt_forest_tree_" + k + ".svg")));
    ASSERT_EQ(of_class(picture, "title").size(), 1u);
    EXPECT_EQ(of_class(picture, "title")[0].text,
              "Shapelet tree " + k + " of cbf_train.txt_forest" + reads[t] + ", 90 series of cbf_test.txt");
    write_file(scratch.path() / own, forest.records[t]);
    write_file(scratch.path() / (own + "_test.txt"), file_in_view(test, forest.views[t]));
    ASSERT_EQ(run_program(kSvgProgram, {own, own + "_test.txt", "90", "3"}, scratch.path()).status, 0);
    const std::vector<Element> alone = parse(read_file(scratch.path() / (own + ".svg")));
    EXPECT_GT(of_class(picture, "shapelet").size(), 0u);
    EXPECT_TRUE(same(untitled(picture), untitled(alone))) << "tree " << k;
  }
  // Of a tree that reads every value, the path's picture too is its records' on its view.
  const RunResult path = run_program(
      kSvgProgram, {"cbf_train.txt_forest", "cbf_test.txt", "90", "3", "--tree=2", "--explain=5"}, scratch.path());
  ASSERT_EQ(path.console, "cbf_train.txt_forest_tree_2_explain_5.svg\n");
  const std::vector<Element> explained = parse(read_file(scratch.path() / "cbf_train.txt_forest_tree_2_explain_5.svg"));
  EXPECT_EQ(of_class(explained, "title").at(0).text,
            "Why series 5 of cbf_test.txt gets its class from tree 2 of cbf_train.txt_forest, on the first differences");
  ASSERT_EQ(run_program(kSvgProgram, {"tree_2", "tree_2_test.txt", "90", "3", "--explain=5"}, scratch.path()).status, 0);
  EXPECT_TRUE(same(untitled(explained), untitled(parse(read_file(scratch.path() / "tree_2_explain_5.svg")))));

  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } errors[] = {
      {{"cbf_train.txt_forest", "--tree=0"}, "ERROR!!! --tree must be a whole number from 1 to the forest's trees (4), not \"0\"\n"},
      {{"cbf_train.txt_forest", "--tree=5"}, "ERROR!!! --tree must be a whole number from 1 to the forest's trees (4), not \"5\"\n"},
      {{"cbf_train.txt_forest", "--tree=2x"}, "ERROR!!! --tree must be a whole number from 1 to the forest's trees (4), not \"2x\"\n"},
      {{"cbf_train.txt_forest", "--tree="}, "ERROR!!! --tree must be a whole number from 1 to the forest's trees (4), not \"\"\n"},
      {{"tree_1", "--tree=1"}, "ERROR!!! --tree=K picks a tree of a forest file: tree_1 is a tree file\n"},
      {{"cbf_train.txt_forest", "--tree", "2"},
       "ERROR!!! unknown option \"--tree\": did you mean --tree=2? (the options are --explain=K, --tree=K and --help)\n"},
  };
  for (const auto& e : errors) {
    const RunResult run = run_program(kSvgProgram, e.arguments, scratch.path());
    EXPECT_EQ(run.console, e.message);
    EXPECT_EQ(run.status, 1);
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "cbf_train.txt_forest_tree_5.svg"));
  EXPECT_FALSE(fs::exists(scratch.path() / "tree_1_tree_1.svg"));
}

// Channel 2 alone tells the bumps' classes: the tree of three channels is the tree of channel 2
// alone, and so are its pictures, but that they name each shapelet's channel.
TEST(TreeSvg, ATreeOfSeveralChannelsNamesEachShapeletsChannel) {
  ScratchFolder scratch;
  write_file(scratch.path() / "bumps.ts", channel_bump_ts());
  write_file(scratch.path() / "two.ts", channel_bump_ts(2));
  for (const std::string name : {"bumps.ts", "two.ts"})
    ASSERT_EQ(run_program(kMatrixProgram, {name, "6", "2", "6", "3", "1"}, scratch.path()).status, 0);
  const auto picture = [&](const std::string& tree, std::vector<std::string> test) {
    test.insert(test.begin(), tree);
    const RunResult run = run_program(kSvgProgram, test, scratch.path());
    EXPECT_EQ(run.status, 0) << run.console;
    const std::string svg = read_file(scratch.path() / (tree + (test.size() == 5 ? "_explain_2.svg" : ".svg")));
    // After the title, whose size fits the files' names.
    return svg.substr(svg.find("</text>"));
  };
  // Each picture of channel 2 alone, as the picture of three channels says it.
  const auto as_three = [](std::string svg, const std::string& from, const std::string& to) {
    const size_t at = svg.find(from);
    if (at == std::string::npos) return "no \"" + from + "\" in " + svg;
    return svg.replace(at, from.size(), to);
  };
  EXPECT_EQ(picture("bumps.ts_tree", {}), as_three(picture("two.ts_tree", {}), ">length 6<", ">channel 2, length 6<"));
  EXPECT_EQ(picture("bumps.ts_tree", {"bumps.ts", "6", "2"}),
            as_three(picture("two.ts_tree", {"two.ts", "6", "2"}), ">length 6<", ">channel 2, length 6<"));
  // The path's panel draws channel 2's values: those of the series of channel 2 alone.
  EXPECT_EQ(picture("bumps.ts_tree", {"bumps.ts", "6", "2", "--explain=2"}),
            as_three(picture("two.ts_tree", {"two.ts", "6", "2", "--explain=2"}), ">node 1: shapelet",
                     ">node 1: channel 2, shapelet"));
  // A tree and a test file of different channels: one line naming both.
  const RunResult three_on_one = run_program(kSvgProgram, {"bumps.ts_tree", "two.ts", "6", "2"}, scratch.path());
  EXPECT_EQ(three_on_one.console, "ERROR : the tree file bumps.ts_tree reads cases of 3 channels, but the test file "
                                  "two.ts holds cases of 1 channel\n");
  EXPECT_EQ(three_on_one.status, 1);
  const RunResult one_on_three =
      run_program(kSvgProgram, {"two.ts_tree", "bumps.ts", "6", "2", "--explain=1"}, scratch.path());
  EXPECT_EQ(one_on_three.console, "ERROR : the tree file two.ts_tree reads cases of 1 channel, but the test file "
                                  "bumps.ts holds cases of 3 channels\n");
  EXPECT_EQ(one_on_three.status, 1);
  EXPECT_FALSE(fs::exists(scratch.path() / "two.ts_tree_explain_1.svg"));
}

// Raw shapelets compare as they are, so they are drawn at their levels: the flat (5, 5) at the
// top of the scale all raw shapelets share, (1, 1) at its foot (a flat normalised shapelet is
// drawn across the middle); their lengths say "raw", and the path's panels say "raw distance"
// and draw the shapelet at its own values, not at the matching window's.
TEST(TreeSvg, RawShapeletsAreDrawnAtTheirLevels) {
  ScratchFolder scratch;
  write_file(scratch.path() / "raw_tree",
             "1\ndistance raw\n2\n1.5\n5 5 \n2\n0\n1\n3\ndistance raw\n2\n1.5\n1 1 \n6\n0\n0\n7\n0\n1\n");
  write_file(scratch.path() / "levels.txt", "1 5 5 5\n0 1 1 1\n1 3 3 3\n");
  ASSERT_EQ(run_program(kSvgProgram, {"raw_tree"}, scratch.path()).status, 0);
  const std::string tree = read_file(scratch.path() / "raw_tree.svg");
  EXPECT_NE(tree.find("points=\"182.0,64.0 316.0,64.0\""), std::string::npos) << tree;  // node 1: top
  EXPECT_NE(tree.find("points=\"317.0,278.0 451.0,278.0\""), std::string::npos) << tree;  // node 3: foot
  size_t raw_lengths = 0;
  for (size_t at = tree.find(">raw, length 2<"); at != std::string::npos; at = tree.find(">raw, length 2<", at + 1))
    ++raw_lengths;
  EXPECT_EQ(raw_lengths, 2u);
  ASSERT_EQ(run_program(kSvgProgram, {"raw_tree", "levels.txt", "3", "2", "--explain=2"}, scratch.path()).status, 0);
  const std::string path = read_file(scratch.path() / "raw_tree_explain_2.svg");
  EXPECT_NE(path.find(">node 1: shapelet of length 2, best match at 0, raw distance 5.65685 &gt; split 1.5: upper "
                      "side, node 3<"),
            std::string::npos)
      << path;
  // The series (1, 1, 1) and the shapelet (5, 5) over its first window: the shapelet above it.
  const size_t series = path.find("class=\"series\""), shapelet = path.find("class=\"shapelet\"");
  ASSERT_NE(series, std::string::npos);
  ASSERT_NE(shapelet, std::string::npos);
  const auto first_y = [&](size_t from) {
    const size_t points = path.find("points=\"", from) + 8;
    return std::stod(path.substr(path.find(',', points) + 1));
  };
  EXPECT_LT(first_y(shapelet), first_y(series));
}

// --explain=K: a panel per internal node of the series' path, as ardel_classify --explain
// prints it (node, start, split distance), each with the profile of every start of the series;
// last the leaf.
TEST(TreeSvg, ExplainDrawsThePathOfOneSeries) {
  REQUIRE_XML();
  ScratchFolder scratch;
  for (const std::string name : {"cbf_train.txt", "cbf_test.txt"})
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / name, scratch.path() / name);
  ASSERT_EQ(run_program(kMatrixProgram, {"cbf_train.txt", "30", "3"}, scratch.path()).status, 0);
  for (const int k : {5, 60}) {
    const std::string K = std::to_string(k);
    const RunResult drawn =
        run_program(kSvgProgram, {"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=" + K}, scratch.path());
    ASSERT_EQ(drawn.status, 0) << drawn.console;
    EXPECT_EQ(drawn.console, "cbf_train.txt_tree_explain_" + K + ".svg\n");
    const std::vector<Element> elements = parse(read_file(scratch.path() / ("cbf_train.txt_tree_explain_" + K + ".svg")));
    // The classifier's own account of the path.
    const RunResult told = run_program(
        ARDEL_CLASSIFY_PROGRAM, {"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=" + K}, scratch.path());
    std::vector<std::array<double, 4>> steps;  // node, length, start, split distance
    std::istringstream lines(told.console.substr(told.console.find("Path of series")));
    long long leaf = 0;
    for (std::string line; std::getline(lines, line);) {
      long long node = 0;
      int length = 0, start = 0;
      double distance = 0, split = 0;
      if (std::sscanf(line.c_str(), "node %lld : length %d , start %d , distance %lf , split distance %lf", &node,
                      &length, &start, &distance, &split) == 5)
        steps.push_back({static_cast<double>(node), static_cast<double>(length), static_cast<double>(start), split});
      std::sscanf(line.c_str(), "leaf %lld", &leaf);
    }
    const std::vector<Element> panels = of_class(elements, "panel");
    const std::vector<Element> profiles = of_class(elements, "profile");
    const std::vector<Element> splits = of_class(elements, "split");
    ASSERT_EQ(panels.size(), steps.size());
    ASSERT_EQ(profiles.size(), steps.size());
    ASSERT_EQ(splits.size(), steps.size());
    for (size_t s = 0; s < steps.size(); ++s) {
      EXPECT_EQ(attribute(panels[s], "data-node"), steps[s][0]);
      EXPECT_EQ(attribute(panels[s], "data-start"), steps[s][2]);
      EXPECT_EQ(attribute(profiles[s], "data-starts"), 64 - steps[s][1] + 1);  // every start of the series
      EXPECT_NEAR(attribute(splits[s], "data-distance"), steps[s][3], 1e-5 * steps[s][3]);
    }
    const std::vector<Element> leaves = of_class(elements, "leaf-panel");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(attribute(leaves[0], "data-node"), static_cast<double>(leaf));
  }
  const RunResult out_of_range =
      run_program(kSvgProgram, {"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=91"}, scratch.path());
  EXPECT_EQ(out_of_range.console, "ERROR!!! --explain must be a whole number from 1 to N (90), not \"91\"\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "cbf_train.txt_tree_explain_91.svg"));
}

// Next to each match the side is written, with as many digits as tell the distance from the
// split distance, and the dot stays clear of the dashed line however close the two are; the
// profile's distance axis is numbered at its lowest, middle and highest distance.
TEST(TreeSvg, ExplainWritesTheSideAndNumbersTheDistanceAxis) {
  REQUIRE_XML();
  ScratchFolder scratch;
  // Both windows of the series 5 3 1 are at distance sqrt(8) = 2.828427 from the shapelet
  // (-1, 1); the split distances lie just below, just above and well below it.
  const struct {
    std::string split;
    std::string side;
    std::vector<std::string> ticks;
  } cases[] = {
      {"2.8284", "upper: 2.82843 > 2.8284", {"2.8284", "2.82841", "2.82843"}},
      {"2.82843", "lower: 2.828427 <= 2.82843", {"2.828427", "2.828429", "2.82843"}},
      {"0.5", "upper: 2.828 > 0.5", {"0.5", "1.664", "2.828"}},
  };
  write_file(scratch.path() / "test.txt", "1 5 3 1\n");
  for (const auto& c : cases) {
    write_file(scratch.path() / "t_tree", "1\n2\n" + c.split + "\n-1 1 \n2\n0\n0\n3\n0\n1\n");
    const RunResult drawn = run_program(kSvgProgram, {"t_tree", "test.txt", "1", "2", "--explain=1"}, scratch.path());
    ASSERT_EQ(drawn.status, 0) << drawn.console;
    const std::vector<Element> elements = parse(read_file(scratch.path() / "t_tree_explain_1.svg"));
    const std::vector<Element> sides = of_class(elements, "side");
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].text, c.side);
    std::vector<std::string> ticks;
    for (const Element& tick : of_class(elements, "tick-value")) ticks.push_back(tick.text);
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(of_class(elements, "tick").size(), 3u);
    const double dot = attribute(of_class(elements, "match").at(0), "cy");
    const double line = attribute(of_class(elements, "split").at(0), "y1");
    if (c.side.rfind("upper", 0) == 0)
      EXPECT_LE(dot, line - 8) << "above the line, twice its radius clear";
    else
      EXPECT_GE(dot, line + 8) << "below the line, twice its radius clear";
  }
}

// A series shorter than a node's shapelet: that panel says there is no match and why, shades no
// window and draws no shapelet and no distance dot; the path is the one ardel_classify
// --explain gives.
TEST(TreeSvg, ExplainDrawsNoMatchWhereASeriesIsShorterThanAShapelet) {
  REQUIRE_XML();
  ScratchFolder scratch;
  // Shapelets of 2 and 3 values (ardel_classify's ExplainTellsWhereASeriesIsShorterThanAShapelet).
  write_file(scratch.path() / "t_tree", "1\n2\n0.5\n-1 1 \n2\n0\n2\n3\n3\n2.5\n2 2 2 \n6\n0\n1\n7\n0\n0\n");
  write_file(scratch.path() / "test.txt", "1 7\n0 5 3\n1 5 3 3\n");
  const struct {
    std::vector<std::string> verdicts;
    long long leaf;
  } cases[] = {
      {{"node 1: no match, as the series (1 value) is shorter than the shapelet (length 2): upper side, node 3",
        "node 3: no match, as the series (1 value) is shorter than the shapelet (length 3): upper side, node 7"},
       7},
      {{"node 1: shapelet of length 2, best match at 0, distance 2.82843 > split 0.5: upper side, node 3",
        "node 3: no match, as the series (2 values) is shorter than the shapelet (length 3): upper side, node 7"},
       7},
      {{"node 1: shapelet of length 2, best match at 1, distance 2 > split 0.5: upper side, node 3",
        "node 3: shapelet of length 3, best match at 0, distance 2.44949 <= split 2.5: lower side, node 6"},
       6},
  };
  for (size_t k = 1; k <= std::size(cases); ++k) {
    const std::string K = std::to_string(k);
    const RunResult drawn =
        run_program(kSvgProgram, {"t_tree", "test.txt", "3", "3", "--explain=" + K}, scratch.path());
    ASSERT_EQ(drawn.status, 0) << drawn.console;
    const std::vector<Element> elements = parse(read_file(scratch.path() / ("t_tree_explain_" + K + ".svg")));
    const auto& expected = cases[k - 1];
    const std::vector<Element> verdicts = of_class(elements, "verdict");
    ASSERT_EQ(verdicts.size(), expected.verdicts.size());
    size_t matched = 0;
    for (size_t s = 0; s < verdicts.size(); ++s) {
      EXPECT_EQ(verdicts[s].text, expected.verdicts[s]);
      matched += expected.verdicts[s].find("no match") == std::string::npos;
    }
    // One shaded window, shapelet and dot per matched node; every panel marks its split distance.
    EXPECT_EQ(of_class(elements, "window").size(), matched);
    EXPECT_EQ(of_class(elements, "shapelet").size(), matched);
    EXPECT_EQ(of_class(elements, "match").size(), matched);
    EXPECT_EQ(of_class(elements, "split").size(), verdicts.size());
    EXPECT_EQ(of_class(elements, "series").size(), verdicts.size());
    ASSERT_EQ(of_class(elements, "leaf-panel").size(), 1u);
    EXPECT_EQ(attribute(of_class(elements, "leaf-panel")[0], "data-node"), static_cast<double>(expected.leaf));
    // The classifier's own account ends in the same leaf.
    const RunResult told = run_program(ARDEL_CLASSIFY_PROGRAM, {"t_tree", "test.txt", "3", "3", "--explain=" + K},
                                       scratch.path());
    EXPECT_NE(told.console.find("\nleaf " + std::to_string(expected.leaf) + " : "), std::string::npos) << told.console;
  }
}

}  // namespace
}  // namespace ardel::test
