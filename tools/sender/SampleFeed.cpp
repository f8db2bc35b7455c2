#include "tools/sender/SampleFeed.h"

#include <cstdio>

namespace sender {

namespace {

using namespace std::string_literals;

// A traffic-log datagram: a 46-character header, "!" at character 47, a 7-digit sequence number and a space
// as filler, and the log text from character 56 on.
std::string LogLine(std::string_view header, unsigned sequence, std::string_view text)
{
    std::string datagram(header.substr(0, 46));
    datagram.resize(46, ' ');
    char filler[9];
    std::snprintf(filler, sizeof filler, "%07u ", sequence % 10000000u);
    datagram += '!';
    datagram += filler;
    datagram += text;
    return datagram;
}

// Longer than the 512 characters the log keeps of one datagram.
std::string IncidentSummary()
{
    std::string text = "Hourly summary 07:00-08:00:";
    for (int kilometre = 2; text.size() < 640; kilometre += 4)
        text += " A12 km " + std::to_string(kilometre) + " clear;";
    return text;
}

std::vector<std::string> BuildSampleFeed()
{
    return {
        "KVSTATUS 06:59 feed online, 42 stations reporting",
        "KV0101 /M80 07:02/7121 Markets/Q04 Kivo index opens 0.6 per cent higher/. Banks lead the gains/, "
        "miners flat - #T1",
        LogLine("KVT 07:02:40 CAM017 A12-N KM14", 4101,
                "A12 northbound km 14: heavy traffic, average 35 km/h"),
        "KV0102 /M81/G57 Football/Q21 Northport beat Lake City 2:1 in the cup semi-final/. Winner in extra "
        "time - #T1",
        "KV0103 /M80 07:05/7121 Weather/Q05 Fog on the coast road until noon/. Ferries to the islands run "
        "up to 30 minutes late/Q24",
        LogLine("KVT 07:05:12 CAM031 TUNNEL-HARBOUR", 4102,
                "Harbour tunnel: lane 2 closed for cleaning until 09:00"),
        "KV0104 /M81 07:08/7121 Rail/Q04 Line 4 closed between Harbour and Mill Street/F04 ROUTE=R4 PRIO=2/T "
        "until 09:30/Q23 replacement buses run",
        LogLine("KVT 07:08:55 CAM008 RING-W", 4103, "Ring road west: accident cleared, all lanes open\r\n"),
        "KV0105 /M81/G47 BREAKING/Q22 KIVO ROWING CLUB WINS NATIONAL EIGHTS TITLE",
        "KV0106 /M80 07:12/7121 Politics/Q06 Council approves new tram budget EK/,Vote 31 to 12 after a "
        "four-hour debate",
        LogLine("KVT 07:13:02 CAM022 MILL-BRIDGE", 4104,
                "Mill Street bridge: lift in progress\n\nExpect queues for 10 minutes"),
        "KV0107 /M80 07:15/7121 Energy/Q09 Grid operator warns of peak demand tonight/F04 SRC=GRID "
        "DESK=3/T/Q23 "
        "households asked to save power between 17:00 and 20:00",
        "KV0108 /M81 07:18/7121 Traffic\r\nA12 northbound\tslow after an accident/Q14 allow 20 extra minutes",
        LogLine("KVT 07:18:30 CAM044 B7-LAKECITY", 4105,
                "B7 at Lake City: roadworks, single file traffic with lights"),
        "KV0109 /M80 07:20/7121 Health  /Q16  Clinic hours extended   on weekends from June",
        "KVPING 000123",
        "KV0110 /M81/G57 Tennis/Q21 Mara Osei reaches the Kivo Open final in straight sets/. 6:3 6:4",
        LogLine("KVT 07:22:17 CAM003 AIRPORT-RD", 4106,
                "Airport road: congestion at the terminal 2 drop-off"),
        "KV0111 /M80 07:25/7121 Business/Q04 Port of Kivo reports record container traffic/Q23 up 8 per "
        "cent on the year",
        "KV0112 /M81/Q24/G57 Cycling/Q21 Stage 5 goes to Ilya Berg after a late attack on the harbour climb",
        LogLine("KVT 07:27:41 TRAM-CONTROL", 4107, "Tram line 4: replacement buses every 10 minutes"),
        "KV0113 /M81/G47 ICE HOCKEY/Q22 KIVO BEARS WIN 4:3 IN OVERTIME",
        "KV0114 /M80 07:31/7121 Science/Q05 University team launches a weather balloon from Mill Park "
        "EK/,Tracking online from 08:00",
        LogLine("KVT 07:32:05 CAM019 A12-S KM22", 4108,
                "A12 southbound km 22: broken-down lorry on the hard shoulder\tpolice on site"),
        "KV0115 /M80 07:34/7121 Transport/Q04 Airport runway reopens after repairs/F04 SRC=AIRPORT/T/F04 "
        "ID=5521/T ahead of schedule",
        LogLine("KVT 07:36:48 CAM027 NORTHPORT-JCT", 4109,
                "Northport junction: signals out of order, police directing traffic"),
        "KV0116 /M81 07:40/7121 Culture/Q16 Harbour film festival opens with 40 screenings/, tickets from "
        "9 marks",
        LogLine("KVT 07:41:10 CAM051 COAST-RD", 4110,
                "Coast road: fog, visibility under 100 m\n\n\nDrive with dipped lights"),
        "KV0117 /M80 07:44/7121 Markets/Q06 Kivo index 0.9 per cent up at mid-morning/Q23 bonds steady - #T1",
        LogLine("KVT 07:46:00 TRAVEL-DESK", 4111,
                "/M80 07:46/7121 Traffic/Q04 Harbour tunnel fully open again"),
        "KV0118 /M81/G57 Athletics/Q21 New club record over 1500 m for Jonas Vale/. 3:41.20",
        LogLine("KVT 07:48:33 CAM017 A12-N KM14", 4112, ""),
        "KV0119 /M80 07:50/7121 Weather/Q09 Storm warning for the islands from 18:00 /7121/Q14 ferries "
        "may be cancelled",
        LogLine("KVT 08:00:00 TRAFFIC-CENTRE", 4113, IncidentSummary()),
        "KV0120 /M81 correction to /M80 07:52/7121 Politics/Q04 The tram budget vote was 31 to 12, not 13 "
        "to 12",
        "KV0121 /M81 07:55/7121 End of the morning bulletins/Q24 next update at 09:00 - #T1",
        "KVSTATUS 07:59 42 stations reporting, 0 faults",
    };
}

} // namespace

const std::vector<std::string>& SampleFeed()
{
    static const std::vector<std::string> feed = BuildSampleFeed();
    return feed;
}

} // namespace sender
