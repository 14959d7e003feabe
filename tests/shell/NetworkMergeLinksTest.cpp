// The links between units (targets, headquarters, carriers and riders, crews, split halves) come
// through a TCP/IP merge naming the same units they named before: the merge copies each received
// unit over the local one of the same identity, and the links it carries must land on the local
// units, not on the received copies that are deleted with the merge, nor on nothing.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "NetworkPeerFixture.h"
#include "PlayersView.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"

namespace {

constexpr const char* kMergeLinksBattle = "Ostrand Ridge";

// Every link a unit holds, in a fixed order: the five of every unit, then the kind's own.
std::vector<Unit*> LinksOf(Unit& unit)
{
    std::vector<Unit*> links{unit.target, unit.orderedTarget, unit.turnStartTarget, unit.headquarters,
                             unit.linkedUnit};
    if (auto* infantry = dynamic_cast<InfantryUnit*>(&unit)) {
        links.insert(links.end(), {infantry->carrier, infantry->boardingVehicle, infantry->parentVehicle,
                                   infantry->splitPartner});
    } else if (auto* vehicle = dynamic_cast<VehicleUnit*>(&unit)) {
        links.insert(links.end(), {vehicle->passengers[0], vehicle->passengers[1], vehicle->crewUnit});
    }
    return links;
}

// The links of the battle's units of one side, by unit.
std::map<Unit*, std::vector<Unit*>> LinksOfSide(int32_t side)
{
    std::map<Unit*, std::vector<Unit*>> links;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (SideNumberOf(unit->side) == SideNumber(side))
            links[unit] = LinksOf(*unit);
    }
    return links;
}

size_t CountSet(const std::map<Unit*, std::vector<Unit*>>& links)
{
    size_t count = 0;
    for (const auto& [unit, held] : links)
        count += size_t(std::count_if(held.begin(), held.end(), [](Unit* u) { return u != nullptr; }));
    return count;
}

class NetworkMergeLinks : public NetworkPeerFixture, public testing::WithParamInterface<int32_t> {};

} // namespace

// The opponent's orders come in (the host's own turn data, sent back as the opponent's): every
// unit of the opponent is copied over from them, and each of its links still names the unit it
// named, riders on their half-tracks included.
TEST_P(NetworkMergeLinks, TheOpponentsOrdersKeepEveryLinkOnTheSameUnit)
{
    const auto battle = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == kMergeLinksBattle; });
    ASSERT_NE(battle, shipped_.end());
    hostSide_ = GetParam();
    hostBattle_ = battle->path;
    if (!HostIsIn(6))
        return;
    const auto before = LinksOfSide(OpponentSide());
    ASSERT_FALSE(before.empty());
    ASSERT_GT(CountSet(before), 0u) << "the battle starts with links to carry";

    const Bytes orders = HostTurnData();
    ASSERT_GT(orders.size(), 1u);
    Send(Bytes{kMsgOrdersChunk, orders[0]});
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 10; }));
    SendFile(Bytes(orders.begin() + 1, orders.end()), kMsgOrdersChunk, kMsgOrdersEnd);
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 12; }));
    ASSERT_EQ(game_->OpenAlert(), nullptr);
    const auto after = LinksOfSide(OpponentSide());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [unit, held] : before) {
        SCOPED_TRACE("unit " + std::to_string(unit->GetIdentityCode()));
        ASSERT_EQ(after.count(unit), 1u);
        EXPECT_EQ(after.at(unit), held);
    }
}

// A team the opponent split from a squad comes in new with the orders: the squad names the team
// as its other half, the team the squad, and every other link still names its unit, though the
// team stood in the sender's list right behind its squad and moved every later unit one place on.
TEST_P(NetworkMergeLinks, ATeamSplitFromASquadComesInLinkedBothWays)
{
    const auto battle = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == kMergeLinksBattle; });
    ASSERT_NE(battle, shipped_.end());
    hostSide_ = GetParam();
    hostBattle_ = battle->path;
    if (!HostIsIn(6))
        return;
    InfantryUnit* squad = nullptr;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count() && !squad; ++i) {
        auto* unit = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (unit && SideNumberOf(unit->side) == SideNumber(OpponentSide()) && unit->CanSplit())
            squad = unit;
    }
    ASSERT_NE(squad, nullptr);
    ASSERT_LT(units.IndexOf(squad), units.Count() - 2) << "units stand behind the squad";
    const auto before = LinksOfSide(OpponentSide());
    const int count = units.Count();

    // The other machine splits the squad and sends its orders; this one has not seen the split.
    squad->SplitTeam();
    ASSERT_NE(squad->splitPartner, nullptr);
    const Bytes orders = HostTurnData();
    squad->RejoinTeam();
    ASSERT_EQ(units.Count(), count);
    ASSERT_GT(orders.size(), 1u);
    Send(Bytes{kMsgOrdersChunk, orders[0]});
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 10; }));
    SendFile(Bytes(orders.begin() + 1, orders.end()), kMsgOrdersChunk, kMsgOrdersEnd);
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 12; }));
    ASSERT_EQ(game_->OpenAlert(), nullptr);

    ASSERT_EQ(units.Count(), count + 1);
    InfantryUnit* team = squad->splitPartner;
    ASSERT_NE(team, nullptr);
    EXPECT_TRUE(units.Contains(team));
    EXPECT_EQ(team->splitPartner, squad);
    EXPECT_FALSE(team->isLargerHalf);
    EXPECT_TRUE(squad->isLargerHalf);
    const auto after = LinksOfSide(OpponentSide());
    for (const auto& [unit, held] : before) {
        if (unit == squad)
            continue;
        SCOPED_TRACE("unit " + std::to_string(unit->GetIdentityCode()));
        EXPECT_EQ(after.at(unit), held);
    }
    std::vector<Unit*> squadLinks = before.at(squad);
    squadLinks.back() = team;
    EXPECT_EQ(after.at(squad), squadLinks);
}

INSTANTIATE_TEST_SUITE_P(EachSide, NetworkMergeLinks, testing::Values(kAxisPlayer, kAlliedPlayer),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == kAxisPlayer ? "HostAxis" : "HostAllied");
                         });

namespace {

// The battle whose fourth platoon waits off the map for turn 6 while one of its teams starts on the
// map, answering to the platoon's headquarters in the group.
constexpr const char* kWaitingGroupBattle = "Tollen Bridge";

// Whether the unit waits in one of the battle's groups.
bool IsWaiting(Unit* unit)
{
    for (const SideNumber side : kSideNumbers) {
        ObjectList& groups = gBattle->UnitGroups(side);
        for (int g = 0; g < groups.Count(); ++g)
            if (static_cast<UnitGroup*>(groups.GetAt(g))->Units().Contains(unit))
                return true;
    }
    return false;
}

class NetworkMergeWaitingLinks : public NetworkPeerFixture {};

} // namespace

// The opponent's orders come in while a group of his still waits off the map (the host plays the
// Axis, the Allies' platoon waits): a unit on the map that answers to a headquarters in that group,
// which the peer names by its place in the group, still answers to it after the merge, and every
// other link of the opponent's units still names its unit.
TEST_F(NetworkMergeWaitingLinks, ALinkToAUnitStillWaitingOffTheMapComesThroughTheMerge)
{
    const auto battle = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == kWaitingGroupBattle; });
    ASSERT_NE(battle, shipped_.end());
    hostSide_ = kAxisPlayer;
    hostBattle_ = battle->path;
    if (!HostIsIn(6))
        return;
    const auto before = LinksOfSide(OpponentSide());
    std::vector<std::pair<Unit*, Unit*>> toWaiting;
    for (const auto& [unit, held] : before)
        for (Unit* link : held)
            if (link && IsWaiting(link))
                toWaiting.emplace_back(unit, link);
    ASSERT_FALSE(toWaiting.empty()) << "a unit on the map answers to one still waiting";

    const Bytes orders = HostTurnData();
    ASSERT_GT(orders.size(), 1u);
    Send(Bytes{kMsgOrdersChunk, orders[0]});
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 10; }));
    SendFile(Bytes(orders.begin() + 1, orders.end()), kMsgOrdersChunk, kMsgOrdersEnd);
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 12; }));
    ASSERT_EQ(game_->OpenAlert(), nullptr);

    for (const auto& [unit, waiting] : toWaiting) {
        SCOPED_TRACE("unit " + std::to_string(unit->GetIdentityCode()));
        EXPECT_TRUE(IsWaiting(waiting)) << "the unit it answers to still waits";
        const std::vector<Unit*> links = LinksOf(*unit);
        EXPECT_NE(std::find(links.begin(), links.end(), waiting), links.end());
    }
    const auto after = LinksOfSide(OpponentSide());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [unit, held] : before) {
        SCOPED_TRACE("unit " + std::to_string(unit->GetIdentityCode()));
        ASSERT_EQ(after.count(unit), 1u);
        EXPECT_EQ(after.at(unit), held);
    }
}
