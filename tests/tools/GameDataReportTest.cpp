#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// One round row of the printed report: penetration (mm of vertical plate) at 100, 500, 1000 m.
struct ReportRow {
    double at100 = 0;
    double at500 = 0;
    double at1000 = 0;
};

// Reads the rows of the report that the build wrote, by weapon number and round row.
std::map<std::pair<int, int>, ReportRow> ReadReport(const std::string& path)
{
    std::map<std::pair<int, int>, ReportRow> rows;
    std::ifstream in(path);
    std::string line;
    int weapon = -1;
    while (std::getline(in, line)) {
        if (line.rfind("Vehicles", 0) == 0)
            break;
        int w = 0;
        int row = 0;
        char kind[16] = {};
        ReportRow r;
        if (std::sscanf(line.c_str(), " row %d %15s %*d-%*d %*f m/s %*f lb %lf %lf %lf", &row, kind, &r.at100,
                        &r.at500, &r.at1000) == 5) {
            rows[{weapon, row}] = r;
        } else if (!line.empty() && line[0] == ' ' && std::sscanf(line.c_str(), "%d", &w) == 1) {
            weapon = w;
        }
    }
    return rows;
}

} // namespace

// Published penetrations of homogeneous plate at normal impact, from the firing tables' 30-degree
// figures (times 1.4 for capped shot and for tungsten cores) and the post-war test reports: the
// report must fall within 20 % of each (a gun with no published 100-m figure is held to its
// 1,000-m one). At 1,000 m a tungsten core in a full-calibre body (APCR) must keep 65 to 82 % of
// its 100-m figure, a discarding-sabot core (APDS), which keeps its speed, 80 to 95 %, capped shot
// 75 to 92 %.
TEST(GameDataReport, PenetrationsFallWithinThePublishedBands)
{
    enum Make { kCapped, kCored, kSabot };
    struct Band {
        const char* gun;
        int weapon;
        int roundRow;
        double at100;
        double at1000;
        Make make;
    };
    const Band bands[] = {
        {"PaK 40 Pzgr 39", 4, 11, 148, 119, kCapped},
        {"PaK 40 Pzgr 40", 4, 13, 161, 112, kCored},
        {"KwK 42 Pzgr 39/42", 2, 5, 193, 155, kCapped},
        {"KwK 36 Pzgr 39", 3, 8, 168, 140, kCapped},
        {"76mm M62 APC", 21, 29, 125, 108, kCapped},
        {"76mm M93 HVAP", 21, 30, 221, 158, kCored},
        {"57mm M86 APC", 23, 35, 106, 89, kCapped},
        // The British guns: 6-pounder APCBC 68.6 mm at 915 m, 17-pounder APCBC 130 mm at 1,000 m
        // and the 75 mm's M61 60 mm at 1,000 yards, at 30 degrees; the APDS rounds' trial figures,
        // 146 and 231 mm at 1,000 yards.
        {"6pdr APCBC", 40, 102, 0, 96, kCapped},
        {"6pdr APDS", 40, 104, 0, 146, kSabot},
        {"17pdr APCBC", 41, 105, 0, 182, kCapped},
        {"17pdr APDS", 41, 107, 0, 231, kSabot},
        {"17pdr APCBC (Firefly)", 42, 105, 0, 182, kCapped},
        {"OQF 75mm M61 APCBC", 43, 108, 0, 84, kCapped},
    };
    constexpr double kTolerance = 0.20;
    const auto rows = ReadReport(KESTRIN_GAMEDATA_REPORT);
    ASSERT_FALSE(rows.empty()) << "no report at " << KESTRIN_GAMEDATA_REPORT;
    for (const Band& b : bands) {
        SCOPED_TRACE(b.gun);
        const auto it = rows.find({b.weapon, b.roundRow});
        ASSERT_NE(it, rows.end()) << "weapon " << b.weapon << " row " << b.roundRow
                                  << " is not in the report";
        const ReportRow& r = it->second;
        if (b.at100 > 0) {
            EXPECT_NEAR(r.at100, b.at100, b.at100 * kTolerance);
        }
        EXPECT_NEAR(r.at1000, b.at1000, b.at1000 * kTolerance);
        EXPECT_GT(r.at100, r.at500);
        EXPECT_GT(r.at500, r.at1000);
        const double kept = r.at1000 / r.at100;
        const double least[] = {0.75, 0.65, 0.80};
        const double most[] = {0.92, 0.82, 0.95};
        EXPECT_GE(kept, least[b.make]);
        EXPECT_LE(kept, most[b.make]);
    }
}

// The report also lists the numbers the rules read by number, with the rows they name.
TEST(GameDataReport, ListsTheFixedNumbersWithTheirRows)
{
    std::ifstream in(KESTRIN_GAMEDATA_REPORT);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    EXPECT_NE(report.find("Numbers the rules read by number"), std::string::npos);
    EXPECT_NE(report.find("weapon 188 (Binoculars and radio (observation post)): observation post"),
              std::string::npos);
    EXPECT_NE(report.find("order 15 (Sewer): sewer travel"), std::string::npos);
}
