// HYDRACOM.CFG as HydraCom reads it: what it sets of the line.
#include <gtest/gtest.h>

#include <string>

#include "bridge/hydracom_config.h"
#include "bridge_test_support.h"

namespace {

class HydraComCfg : public BridgeTree {
protected:
    void SetUp() override {
        BridgeTree::SetUp();
        ProtocolPath = "C:\\HYDRA\\hydracom.exe";
        Write("HYDRA/HYDRACOM.EXE", "MZ");
    }
};

std::string Settings(const HydraComConfig& c) {
    std::string s;
    if (c.SetsPort) s += "port=" + Str(c.Port) + " ";
    if (c.SetsSpeed) s += "speed=" + Str(c.Speed) + " ";
    if (c.SetsHandshake) s += "handshake=" + Str(c.Handshake) + " ";
    if (c.SetsNoCarrier) s += "nocarrier ";
    if (c.SetsFossil) s += "fossil ";
    if (c.SetsIrq) s += "irq ";
    if (c.SetsAddress) s += "address ";
    return s;
}

TEST_F(HydraComCfg, WhatTheLinesSet) {
    struct Case {
        std::string text;
        std::string settings;
    } cases[] = {
        {"", ""},
        {"port 2\r\nspeed 38400\r\nhandshake hard\r\nnocarrier\r\n",
         "port=2 speed=38400 handshake=hard nocarrier "},
        // Three letters in any case are enough; more may follow.
        {"POR 1\r\nSpeEDY 19200\r\nhanDSH SOFT\r\nNOCAR\r\n", "port=1 speed=19200 handshake=SOFT nocarrier "},
        {"baud 57600\r\n", "speed=57600 "},
        // Two letters are not a keyword; one keyword a line, the rest unread.
        {"po 2\r\nsp 9600\r\nlog x port 3\r\n", ""},
        {"port 2 speed 38400 nocarrier\r\n", "port=2 "},
        // The short forms, as written.
        {"-p1\r\n-B38400\r\n", "port=-p1 speed=-B38400 "},
        // A keyword without its value counts for nothing.
        {"port\r\nspeed\r\nhandshake\r\n", ""},
        // An unknown handshake is read but sets nothing.
        {"handshake sideways\r\n", ""},
        {"handshake none\r\n", "handshake=none "},
        // Comments, blanks, tabs; a later line wins.
        {"; port 3\r\n\tport\t4 ; COM4\r\n   \r\nport 1\r\n", "port=1 "},
        {"nocarrier;no detection\r\n", "nocarrier "},
        // noinit: the FOSSIL as HydraCom finds it. No keyword sets an IRQ or
        // an address (these are HydraCom's unknown words).
        {"noinit\r\nirq 4\r\naddress 3F8\r\nfossil\r\n", "fossil "},
        // modem PORT SPEED FLOW DCDMASK LINE sets three at once, needs all five.
        {"modem 2 9600 2 80 9600\r\n", "port=2 speed=9600 handshake=2 "},
        {"modem 2 9600 2 80\r\n", ""},
        // Lines end at CR, LF or CR LF; Ctrl-Z ends the file.
        {"port 2\rspeed 2400\nnocarrier", "port=2 speed=2400 nocarrier "},
        {"port 2\r\n\x1anocarrier\r\n", "port=2 "},
    };
    for (const Case& c : cases) {
        Write("HYDRA/HYDRACOM.CFG", c.text);
        HydraComConfig config;
        config.SetsIrq = true; // every field is set afresh
        ReadHydraComConfig(config);
        EXPECT_TRUE(config.Found) << c.text;
        EXPECT_EQ(Settings(config), c.settings) << c.text;
        EXPECT_EQ(IoResult(), 0) << c.text;
    }
}

TEST_F(HydraComCfg, BesideHydraComWhereverThatIs) {
    HydraComConfig config;
    ReadHydraComConfig(config);
    EXPECT_FALSE(config.Found);
    EXPECT_EQ(Str(config.Path), "C:\\HYDRA\\hydracom.cfg");
    EXPECT_EQ(Settings(config), "");

    // Only the one beside HydraCom counts, not one in CrossPoint's directory.
    Write("XP/HYDRACOM.CFG", "port 2\r\n");
    ReadHydraComConfig(config);
    EXPECT_FALSE(config.Found);

    // HydraCom in the current directory.
    ProtocolPath = "hydracom.exe";
    ReadHydraComConfig(config);
    EXPECT_TRUE(config.Found);
    EXPECT_EQ(Str(config.Path), "hydracom.cfg");
    EXPECT_EQ(Settings(config), "port=2 ");

    // A directory of that name is no file; a long line is cut, not a failure.
    std::filesystem::remove(Host("XP/HYDRACOM.CFG"));
    std::filesystem::create_directories(Host("XP/HYDRACOM.CFG"));
    ReadHydraComConfig(config);
    EXPECT_FALSE(config.Found);
    std::filesystem::remove(Host("XP/HYDRACOM.CFG"));
    Write("XP/HYDRACOM.CFG", "port 3 " + std::string(400, 'x') + "\r\nnocarrier\r\n");
    ReadHydraComConfig(config);
    EXPECT_EQ(Settings(config), "port=3 nocarrier ");
    EXPECT_EQ(IoResult(), 0);
}

} // namespace
