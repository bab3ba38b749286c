// Every command code the program sends to the adapter, whoever sends it.
//
//   code  name                carried by            address        length  meaning
//   0x8A  ServoQuery          poll report/ReadBlock 0              4, 254  servo present? family,
//   version 0xCD  ServoRead           ReadBlock             0              95      parameter image
//   (850/855/760)
//                                                   0x55AA         13      family-438 identity
//                                                   record 0x55A7         22      family-438
//                                                   parameter image
//   0xCB  ServoWrite          WriteBlock            0              95      parameter image back
//                                                   0x55A9         23      family-438 write frame
//   0x5A  ServoDefault        ReadBlock             0              1       restore factory
//   parameters (0xAA = done) 0x91  AdapterConfigRead   ReadBlock             0              32
//   adapter configuration block 0x90  AdapterConfigWrite  WriteBlock            256            32
//   configuration block back
//                             own 3-byte report     -              -       adapter switch around an
//                             update
//   0x80  BootQuery           boot command          -              4       bootloader version and
//   identity 0x81  BootKeyExchange     boot command          -              22      session key
//   agreement 0x82  BootFrame           boot command          -              22      one scrambled
//   erase or write frame 0x83  BootLeave           boot command          -              22 leave
//   the bootloader
#pragma once

#include <cstdint>

namespace servo::cmd {

constexpr std::uint8_t ServoQuery = 0x8A;
constexpr std::uint8_t ServoRead = 0xCD;
constexpr std::uint8_t ServoWrite = 0xCB;
constexpr std::uint8_t ServoDefault = 0x5A;
constexpr std::uint8_t AdapterConfigRead = 0x91;
constexpr std::uint8_t AdapterConfigWrite = 0x90;
constexpr std::uint8_t BootQuery = 0x80;
constexpr std::uint8_t BootKeyExchange = 0x81;
constexpr std::uint8_t BootFrame = 0x82;
constexpr std::uint8_t BootLeave = 0x83;

// Addresses and lengths that go with the commands.
constexpr std::uint16_t ImageAddress = 0;
constexpr std::uint16_t ImageLength = 95;
constexpr std::uint16_t Ident438Address = 0x55AA;
constexpr std::uint16_t Ident438Length = 13;
constexpr std::uint16_t Image438Address = 0x55A7;
constexpr std::uint16_t Image438Length = 22;
constexpr std::uint16_t Frame438Address = 0x55A9;
constexpr std::uint16_t Frame438Length = 23;
constexpr std::uint16_t ConfigReadAddress = 0;
constexpr std::uint16_t ConfigWriteAddress = 256;
constexpr std::uint16_t ConfigLength = 32;

} // namespace servo::cmd
