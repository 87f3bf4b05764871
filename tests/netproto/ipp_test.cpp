// The IPP client against a virtual printer with any answer, and against a real CUPS server.
#include "netproto/ipp.h"

#include <gtest/gtest.h>

#include "netproto/record_ipp.h"
#include "support/cups_server.h"
#include "support/virtual_ipp_printer.h"

namespace tintoral {
namespace {

using test::IppAttribute;
using test::ippInteger;
using test::IppPrinterSetup;
using test::TcpManners;
using test::TcpPeer;
using test::VirtualIppPrinter;

constexpr const char* kAddress = "10.77.0.11";
constexpr const char* kUrl = "http://10.77.0.11:631/ipp/print";

// What a CUPS queue answers, with three supplies.
std::vector<IppAttribute> threeMarkers(const std::string& version, int state, int level) {
    return {{0x42, "marker-names", {"Black \x1B[1mink", "Cyan", "Magenta"}},
            {0x42, "marker-colors", {"#000000", "#00FFFF", "#FF00FF"}},
            {0x21, "marker-levels", {ippInteger(level), ippInteger(5), ippInteger(-3)}},
            {0x44, "marker-types", {"ink", "toner", "waste-ink"}},
            {0x23, "printer-state", {ippInteger(state)}},
            {0x21, "printer-state-change-time", {ippInteger(1700000000)}},
            {0x41, "printer-state-message", {"out of\npaper"}},
            {0x44, "printer-state-reasons", {"none"}},
            {0x22, "printer-is-shared", {"\1"}},
            {0x41, "printer-location", {"Room 7"}},
            {0x41, "cups-version", {version}}};
}

// What one inquiry made of a printer.
struct Inquiry {
    StatusText status{"as it was"};
    InkQuantities inks;
    SupplyNames names;
    SupplyNames colors;
    DumpText dump{"old"};
    int result;

    explicit Inquiry(const char* url = kUrl) {
        inks.count = 7;
        inks.entries[0] = {65, 100};
        result = ippGetPrinterStatusAndQuantities(url, status, inks, names, colors, &dump);
    }
};

// One inquiry of a virtual printer at kUrl.
Inquiry ask(const IppPrinterSetup& setup, TcpManners manners = {}) {
    VirtualIppPrinter printer(setup);
    const TcpPeer peer(kAddress, 631, printer.script(), manners);
    return Inquiry();
}

TEST(Ipp, TakesTheFirstOfThreeMarkers) {
    VirtualIppPrinter printer({test::ippAnswer(threeMarkers("1.4.2", 3, 80))});
    TcpPeer peer(kAddress, 631, printer.script());
    const Inquiry inquiry;
    EXPECT_EQ(inquiry.result, 1);
    EXPECT_EQ(inquiry.status.view(), "Idle");
    EXPECT_EQ(inquiry.inks.count, 7) << "left to the caller";
    EXPECT_EQ(inquiry.inks.entries[0], (InkEntry{0, 80}));
    EXPECT_EQ(inquiry.inks.entries[1], InkEntry{});
    EXPECT_EQ(inquiry.names[0].view(), "Black [1mink");
    EXPECT_EQ(inquiry.colors[0].view(), "#000000");
    EXPECT_EQ(inquiry.dump.view(),
              "Response from IPP printer\n  Printer State = 3\n"
              "  Printer-state-message = 'out ofpaper'\n  Location     = 'Room 7'\n"
              "  Cups version = '1.4.2'\n  marker-types  0 = 'ink'\n  marker-levels = 80\n"
              "  marker-names = Black [1mink\n  marker-colors = #000000\n");

    EXPECT_TRUE(peer.waitForClients(1));
    const auto heard = printer.requests();
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_EQ(heard[0].trailer, "\r\n");  // as meant
    EXPECT_EQ(heard[0].head,
              "POST /ipp/print HTTP/1.1\r\nHost: 10.77.0.11\r\nUser-Agent: Tintoral\r\n"
              "Content-Type: application/ipp\r\nContent-Length: 183\r\n\r\n");
    EXPECT_EQ(heard[0].body.substr(0, 9), std::string_view("\1\1\0\x0B\0\0\0\1\1", 9));
    EXPECT_TRUE(
        heard[0].body.ends_with(std::string_view("\x44\0\x14requested-attributes\0\3all\3", 29)));
}

TEST(Ipp, BelievesNewerServersOnlyAndHoldsLevels) {
    const struct {
        const char* version;
        int state, level;
        int result;
        const char* status;
        InkEntry entry;
    } rows[] = {
        {"1.3", 4, 80, 0, "Printing", {65, 100}},        {"1.3.9", 3, 80, 0, "Idle", {65, 100}},
        {"2.4.2", 5, 0, 1, "Unknown", {0, 0}},  // stopped, as meant
        {"10.0", 6, 101, 1, "None", {0, 100}},           {"1.4", 2, -3, 1, "None", {0, -3}},
        {"1.4", INT32_MIN, -1000, 1, "None", {0, -128}}, {"", 3, 80, 0, "Idle", {65, 100}},
        {"infinity", 3, 80, 0, "Idle", {65, 100}},
    };
    for (const auto& row : rows) {
        const auto attributes = threeMarkers(row.version, row.state, row.level);
        const Inquiry inquiry = ask({test::ippAnswer(attributes)});
        EXPECT_EQ(inquiry.result, row.result) << row.version;
        EXPECT_EQ(inquiry.status.view(), row.status);
        EXPECT_EQ(inquiry.inks.entries[0], row.entry) << row.level;
    }
    const Inquiry noLevel =
        ask({test::ippAnswer({{0x41, "cups-version", {"2.4"}}, {0x44, "marker-types", {"ink"}}})});
    EXPECT_EQ(noLevel.result, 1);
    EXPECT_EQ(noLevel.inks.entries[0], (InkEntry{0, -2}));
}

TEST(Ipp, NoAnswerLeavesTheStatus) {
    const std::string good = test::ippAnswer(threeMarkers("1.4", 3, 80));
    const std::string tooLong =
        test::ippAnswer(std::vector<IppAttribute>(30, {0x30, "x", {std::string(40000, 'x')}}));
    const struct {
        IppPrinterSetup setup;
        TcpManners manners;
    } rows[] = {
        {{good, 404}, {}},
        {{good, 401}, {}},
        {{good.substr(0, good.size() - 3)}, {}},
        {{"\1\1"}, {}},
        {{""}, {}},
        {{"<html>hello</html>"}, {}},
        {{tooLong, 200, "", true}, {}},
        {{good}, {.resets = true}},
    };
    for (const auto& row : rows) {
        const Inquiry inquiry = ask(row.setup, row.manners);
        EXPECT_EQ(inquiry.result, 0);
        EXPECT_EQ(inquiry.status.view(), "as it was");
        EXPECT_EQ(inquiry.inks.entries[0], (InkEntry{65, 100}));
        EXPECT_EQ(inquiry.dump.view(), "Response from IPP printer\nCan't get any response\n");
    }
    EXPECT_EQ(Inquiry("http://10.77.0.11:631/nobody").result, 0);
    EXPECT_EQ(Inquiry("").result, 0);
}

TEST(Ipp, ReadsALongAnswerInPieces) {
    auto attributes = threeMarkers("1.4", 3, 80);
    const IppAttribute filler{0x30, "x", {std::string(30000, 'x')}};
    attributes.insert(attributes.begin(), 30, filler);
    const Inquiry inquiry = ask({test::ippAnswer(attributes), 200, "", true}, {.pieceSize = 7000});
    EXPECT_EQ(inquiry.result, 1);
    EXPECT_EQ(inquiry.inks.entries[0].level, 80);
}

TEST(Ipp, AnswersAChallengeOnANewConnection) {
    const struct {
        const char* challenge;
        const char* authorization;  // null: not sent at all
    } rows[] = {
        {R"(Basic realm="CUPS")", "Authorization: Basic VGludG9yYWw6c2VjcmV0\r\n"},
        {R"(Digest realm="r", nonce="n")", "Authorization: Digest username=\"Tintoral\", "},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        VirtualIppPrinter printer(
            {test::ippAnswer(threeMarkers("1.4", 4, 80)), 200, row.challenge});
        TcpPeer peer(kAddress, 631, printer.script());
        IppContext context = makeIppContext(kUrl);
        context.authentication = true;
        context.password = "secret";
        EXPECT_GT(IppGetPrinterAttrReq(context, "status-only"), 0U) << row.challenge;
        EXPECT_EQ(context.printer.state, 4);
        EXPECT_TRUE(context.printer.isShared);
        EXPECT_TRUE(peer.waitForClients(2));
        const auto heard = printer.requests();
        ASSERT_EQ(heard.size(), 2U);
        EXPECT_EQ(heard[0].head,
                  "POST /ipp/print HTTP/1.1\r\nHost: 10.77.0.11\r\nUser-Agent: Tintoral\r\n\r\n");
        EXPECT_NE(heard[1].head.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
        EXPECT_EQ(heard[1].head.find("Authorization") == std::string::npos,
                  row.authorization == nullptr);
        if (row.authorization != nullptr) {
            EXPECT_NE(heard[1].head.find(row.authorization), std::string::npos);
        }
        EXPECT_NE(heard[1].body.find("printer-state-reasons"), std::string::npos);
    }
    VirtualIppPrinter stranger({"", 200, "Negotiate"});
    const TcpPeer peer(kAddress, 631, stranger.script());
    IppContext context = makeIppContext(kUrl);
    context.authentication = true;
    EXPECT_EQ(IppGetPrinterAttrReq(context, "all"), 0U);
}

TEST(Ipp, ReadsARealCupsServer) {
    if (!test::hasCupsServer()) GTEST_SKIP() << "no cupsd on this machine";
    const test::CupsServer server({{"inks",
                                    "Idle",
                                    "",
                                    "Attic",
                                    {R"(marker-colors \#000000,\#00FFFF)", "marker-levels 80,5",
                                     "marker-names Black Ink,Cyan", "marker-types ink,ink"}},
                                   {"stopped", "Stopped", "Paused by hand", "", {}}});
    PrinterRecord record{{"ippURL", "http://127.0.0.1:631/printers/inks"},
                         {"Colors", std::vector<std::string>{"Old"}}};
    InkQuantities inks;
    StatusText status;
    EXPECT_EQ(inkStatusOfRecordByIpp(record, inks, status), 1);
    EXPECT_EQ(status.view(), "Idle");
    EXPECT_EQ(inks.entries[0], (InkEntry{0, 80}));
    EXPECT_EQ(record.texts(keys::colors), (std::vector<std::string>{"Black Ink"}));
    EXPECT_EQ(record.texts(keys::rgbColors), (std::vector<std::string>{"#000000"}));

    IppContext context = makeIppContext("http://127.0.0.1:631/printers/inks");
    context.authentication = true;
    EXPECT_GT(IppGetPrinterAttrReq(context, "printer-location"), 0U);
    EXPECT_EQ(context.printer.location, "Attic");
    EXPECT_EQ(context.printer.state, 0) << "not asked for";

    record.set(keys::ippURL, "http://127.0.0.1:631/printers/stopped");
    EXPECT_EQ(inkStatusOfRecordByIpp(record, inks, status), 0);
    EXPECT_EQ(status.view(), "Unknown");
    EXPECT_EQ(record.texts(keys::colors), (std::vector<std::string>{"Black Ink"}));
    const Inquiry missing("http://127.0.0.1:631/printers/nowhere");
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.status.view(), "None") << "answered, with nothing in it";
}

}  // namespace
}  // namespace tintoral
