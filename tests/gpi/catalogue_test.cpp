// The font catalogue of a machine, seen by a program on it: faces and pel
// heights from [fonts], the defaults, host patterns that match nothing,
// and the code page of the process.
#include <sys/stat.h>

#include "gpi_test_util.h"

using namespace gpitest;

namespace
{

struct Record
{
    std::string face;
    int height = 0, ascender = 0, descender = 0, average = 0, match = 0;
};

class Catalogue : public ::testing::Test
{
  protected:
    std::string dir = tempDir();

    std::string machine(const std::string& fonts)
    {
        mkdir((dir + "/c").c_str(), 0755);
        std::string file = dir + "/test.machine";
        writeFile(file, "[drives]\nC = c\n" + (fonts.empty() ? std::string() : "[fonts]\n" + fonts));
        return file;
    }

    std::string probe(const std::string& machineFile, const std::string& args, int codePage = 437)
    {
        int status = 0;
        std::string out = run("OS2HOST_MACHINE='" + machineFile + "' OS2HOST_CODEPAGE=" + std::to_string(codePage) +
                                  " '" GPI_PROBE "' " + args,
                              &status);
        EXPECT_EQ(status, 0) << args << ": " << out;
        return out;
    }

    std::vector<Record> fonts(const std::string& machineFile, const std::string& face)
    {
        std::vector<Record> recs;
        std::istringstream in(probe(machineFile, "fonts '" + face + "'"));
        std::string line;
        std::getline(in, line); // count
        while (std::getline(in, line))
        {
            Record r;
            std::istringstream f(line);
            std::string part;
            std::getline(f, r.face, '|');
            std::getline(f, part, '|'), r.height = std::stoi(part);
            std::getline(f, part, '|'), r.ascender = std::stoi(part);
            std::getline(f, part, '|'), r.descender = std::stoi(part);
            std::getline(f, part, '|'), r.average = std::stoi(part);
            std::getline(f, part, '|'), r.match = std::stoi(part);
            recs.push_back(r);
        }
        return recs;
    }
};

// The walk a program makes over the records to find a height: the first
// exact one, else the smallest above, else the largest below.
int bestMatch(const std::vector<Record>& recs, int height)
{
    size_t best = 0;
    for (size_t i = 0; i < recs.size(); ++i)
    {
        int ext = recs[i].height, bestExt = recs[best].height;
        if (ext == height)
            return ext;
        if ((bestExt < height && ext > bestExt) || (bestExt > height && ext > height && ext < bestExt))
            best = i;
    }
    return recs[best].height;
}

} // namespace

TEST_F(Catalogue, BestMatchOverTheRecordsOfTheMachine)
{
    struct Case
    {
        int wanted, chosen;
    };
    std::string four = machine("Helv = Liberation Sans:bold / 13,16,20,28\n");
    std::vector<Record> recs = fonts(four, "Helv");
    ASSERT_EQ(recs.size(), 4u);
    for (const Case& c : {Case{25, 28}, Case{30, 28}, Case{16, 16}, Case{14, 16}, Case{10, 13}, Case{20, 20}})
        EXPECT_EQ(bestMatch(recs, c.wanted), c.chosen) << c.wanted;
    for (const Record& r : recs)
        EXPECT_EQ(r.ascender + r.descender, r.height);

    std::string three = machine("Helv = Liberation Sans:bold / 13,16,20\n");
    recs = fonts(three, "Helv");
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(bestMatch(recs, 25), 20);
    EXPECT_EQ(bestMatch(recs, 30), 20);
}

TEST_F(Catalogue, MachineFacesJoinTheDefaultsAndReplaceTheirOwn)
{
    std::string m = machine("Helv = DejaVu Sans / 11\nLogo Face = DejaVu Serif:bold / 40,12\n");
    std::vector<Record> helv = fonts(m, "Helv");
    ASSERT_EQ(helv.size(), 1u);
    EXPECT_EQ(helv[0].height, 11);
    std::vector<Record> logo = fonts(m, "logo face");
    ASSERT_EQ(logo.size(), 2u);
    EXPECT_EQ(logo[0].height, 40); // in the order the machine lists them
    EXPECT_EQ(logo[1].height, 12);
    EXPECT_EQ(logo[0].face, "Logo Face");
    EXPECT_FALSE(fonts(m, "Courier").empty());
    EXPECT_EQ(probe(m, "fonts Nofont"), "count 0\n");
}

TEST_F(Catalogue, DefaultCatalogueOffersTheClassicFaces)
{
    std::string m = machine("");
    for (const char* face : {"Helv", "Tms Rmn", "Courier", "System Proportional"})
    {
        std::vector<Record> recs = fonts(m, face);
        EXPECT_GE(recs.size(), 1u) << face;
        for (const Record& r : recs)
        {
            EXPECT_EQ(r.ascender + r.descender, r.height) << face;
            EXPECT_GT(r.average, 0) << face;
        }
    }
    // Courier is monospaced: every character has the average width.
    std::string w1 = probe(m, "width Courier 16 69"), w10 = probe(m, "width Courier 16 69696969694d4d4d4d4d");
    EXPECT_EQ(std::stoi(w10), 10 * std::stoi(w1));
}

TEST_F(Catalogue, AHostPatternThatMatchesNothingStillDrawsLegibleText)
{
    std::string m = machine("Odd = No Such Family Anywhere / 18\n");
    std::vector<Record> recs = fonts(m, "Odd");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].height, 18);
    std::istringstream ink(probe(m, "ink Odd 18 48656c6c6f")); // "Hello"
    int x0, y0, x1, y1, w, ext, asc;
    ink >> x0 >> y0 >> x1 >> y1 >> w >> ext >> asc;
    EXPECT_EQ(ext, 18);
    EXPECT_GT(x1, x0);
    EXPECT_LE(x1, w + 1);
    EXPECT_GE(y0, 60 - 18);
}

TEST_F(Catalogue, CodePagesDecideWhichCharactersBytesAre)
{
    std::string m = machine("");
    // 0xD5: a double-line box corner in 437, a dotless i in 850.
    int box437 = std::stoi(probe(m, "width Helv 20 d5", 437));
    int i850 = std::stoi(probe(m, "width Helv 20 d5", 850));
    EXPECT_LT(i850, box437);
    // 932: a lead byte and its trail byte are one character.
    int one = std::stoi(probe(m, "width Helv 20 82a0", 932));
    int two = std::stoi(probe(m, "width Helv 20 82a082a0", 932));
    EXPECT_GT(one, 0);
    EXPECT_EQ(two, 2 * one);
    // ... and word breaks never split them.
    EXPECT_EQ(std::stoi(probe(m, "wrap 82a082a082a0 1", 932)), 2);
    for (int cp : {936, 949, 950})
        EXPECT_EQ(std::stoi(probe(m, "wrap b0a1b0a1 1", cp)), 2) << cp;
    EXPECT_EQ(std::stoi(probe(m, "wrap b0a1b0a1 1", 437)), 1);
}

TEST_F(Catalogue, InjectedFaultsMakeTheCallsFailAtOnce)
{
    std::string m = machine("");
    EXPECT_EQ(probe(m, "memdc x"), "1 1 1\n");
    writeFile(dir + "/test.machine", "[drives]\nC = c\n[faults]\nGpiQueryFonts Helv = -1\nGpiCreateBitmap = 0\n");
    EXPECT_EQ(probe(dir + "/test.machine", "fonts Helv"), "count -1\n");
    EXPECT_NE(probe(dir + "/test.machine", "fonts Courier"), "count -1\n"); // another face is not hit
    EXPECT_EQ(probe(dir + "/test.machine", "memdc x"), "1 1 0\n");
    writeFile(dir + "/test.machine", "[drives]\nC = c\n[faults]\nDevOpenDC = 0\n");
    EXPECT_EQ(probe(dir + "/test.machine", "memdc x"), "0 0 0\n");
}

TEST_F(Catalogue, CharactersTheFontLacksComeFromAHostFontThatHasThem)
{
    // The math font has no box-drawing characters; 0xD5 in code page 437 is
    // one that reaches from the middle of the line to its bottom edge, unlike
    // a missing-character box, which stands on the baseline.
    std::string m = machine("Math = DejaVu Math TeX Gyre / 24\n");
    std::istringstream ink(probe(m, "ink Math 24 d5"));
    int x0, y0, x1, y1, w, ext, asc;
    ink >> x0 >> y0 >> x1 >> y1 >> w >> ext >> asc;
    ASSERT_EQ(ext, 24);
    int baseline = 60 - asc;
    EXPECT_LT(y0, baseline - 1);
    EXPECT_GT(x1, x0);
    EXPECT_LE(x1, w + 1);
}
