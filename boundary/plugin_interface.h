#pragma once
// The host's table of operations for a plug-in component: unknown_interface's five entries,
// then the 200 below. The host calls them by position, so their order, their argument words
// and who removes those words are the interface; most entries only answer a fixed value.
#include <cstdint>

#include "boundary/calling_convention.h"
#include "boundary/host_classes.h"
#include "boundary/host_services.h"
#include "boundary/identifiers.h"
#include "boundary/unknown_interface.h"

// The 200 entries in table order: entry(position, behaviour, argument words).
//   Z answers 0, O answers 1, F false, T true; N does nothing; V answers 430286;
//   E writes one zero byte at its first argument and answers that address; E_part is the E
//   entry that P calls, taking a part as its second argument; U writes 16 zero bytes there;
//   A answers its second argument; B writes false at its first argument and answers true;
//   P hands a shape that is a part on to E_part; X throws "invalid interface plugin_interface";
//   RUN and UUID are main_component's run and uuid.
// An address or a record answered through the first word is how a Windows C++ compiler
// returns a record: the caller passes where it goes and gets the address back.
#define GYROLUME_PLUGIN_OPERATIONS(entry) \
    entry(0, Z, 1) entry(1, Z, 2) entry(2, Z, 2) entry(3, Z, 3) entry(4, N, 3) entry(5, N, 3) \
    entry(6, N, 3) entry(7, N, 3) entry(8, N, 3) entry(9, N, 3) entry(10, N, 3) entry(11, N, 3) \
    entry(12, N, 3) entry(13, N, 3) entry(14, N, 3) entry(15, N, 3) entry(16, N, 3) entry(17, N, 3) \
    entry(18, Z, 2) entry(19, N, 3) entry(20, N, 4) entry(21, Z, 3) entry(22, E, 6) entry(23, E, 7) \
    entry(24, E, 5) entry(25, E, 3) entry(26, E, 3) entry(27, RUN, 3) entry(28, E, 3) entry(29, E, 6) \
    entry(30, E, 6) entry(31, V, 0) entry(32, E, 4) entry(33, E, 5) entry(34, E, 5) entry(35, E, 3) \
    entry(36, T, 1) entry(37, F, 0) entry(38, F, 0) entry(39, Z, 2) entry(40, Z, 2) entry(41, Z, 2) \
    entry(42, Z, 2) entry(43, Z, 2) entry(44, Z, 2) entry(45, Z, 2) entry(46, Z, 2) entry(47, N, 1) \
    entry(48, F, 1) entry(49, F, 1) entry(50, F, 1) entry(51, F, 1) entry(52, T, 3) entry(53, T, 4) \
    entry(54, T, 4) entry(55, T, 3) entry(56, F, 2) entry(57, T, 2) entry(58, E_part, 5) entry(59, E, 5) \
    entry(60, E, 5) entry(61, E, 3) entry(62, F, 1) entry(63, O, 1) entry(64, N, 4) entry(65, F, 1) \
    entry(66, N, 2) entry(67, N, 2) entry(68, N, 2) entry(69, F, 1) entry(70, N, 3) entry(71, E, 3) \
    entry(72, E, 3) entry(73, N, 5) entry(74, E, 3) entry(75, E, 3) entry(76, E, 3) entry(77, Z, 2) \
    entry(78, N, 1) entry(79, E, 4) entry(80, E, 4) entry(81, E, 3) entry(82, Z, 0) entry(83, N, 2) \
    entry(84, E, 3) entry(85, E, 3) entry(86, E, 4) entry(87, E, 3) entry(88, E, 3) entry(89, Z, 2) \
    entry(90, N, 3) entry(91, N, 3) entry(92, N, 1) entry(93, N, 2) entry(94, F, 4) entry(95, N, 2) \
    entry(96, N, 2) entry(97, A, 3) entry(98, E, 5) entry(99, Z, 2) entry(100, E, 4) entry(101, UUID, 2) \
    entry(102, U, 3) entry(103, E, 3) entry(104, E, 3) entry(105, N, 3) entry(106, N, 3) entry(107, E, 3) \
    entry(108, P, 6) entry(109, E, 2) entry(110, N, 2) entry(111, F, 2) entry(112, F, 2) entry(113, B, 3) \
    entry(114, Z, 2) entry(115, E, 4) entry(116, E, 3) entry(117, E, 2) entry(118, F, 1) entry(119, N, 1) \
    entry(120, X, 0) entry(121, X, 0) entry(122, X, 0) entry(123, X, 0) entry(124, X, 0) entry(125, X, 0) \
    entry(126, X, 0) entry(127, X, 0) entry(128, X, 0) entry(129, X, 0) entry(130, X, 0) entry(131, X, 0) \
    entry(132, X, 0) entry(133, X, 0) entry(134, X, 0) entry(135, X, 0) entry(136, X, 0) entry(137, X, 0) \
    entry(138, X, 0) entry(139, X, 0) entry(140, X, 0) entry(141, X, 0) entry(142, X, 0) entry(143, X, 0) \
    entry(144, X, 0) entry(145, X, 0) entry(146, X, 0) entry(147, X, 0) entry(148, X, 0) entry(149, X, 0) \
    entry(150, X, 0) entry(151, X, 0) entry(152, X, 0) entry(153, X, 0) entry(154, X, 0) entry(155, X, 0) \
    entry(156, X, 0) entry(157, X, 0) entry(158, X, 0) entry(159, X, 0) entry(160, X, 0) entry(161, X, 0) \
    entry(162, X, 0) entry(163, X, 0) entry(164, X, 0) entry(165, X, 0) entry(166, X, 0) entry(167, X, 0) \
    entry(168, X, 0) entry(169, X, 0) entry(170, X, 0) entry(171, X, 0) entry(172, X, 0) entry(173, X, 0) \
    entry(174, X, 0) entry(175, X, 0) entry(176, X, 0) entry(177, X, 0) entry(178, X, 0) entry(179, X, 0) \
    entry(180, X, 0) entry(181, X, 0) entry(182, X, 0) entry(183, X, 0) entry(184, X, 0) entry(185, X, 0) \
    entry(186, X, 0) entry(187, X, 0) entry(188, X, 0) entry(189, X, 0) entry(190, X, 0) entry(191, X, 0) \
    entry(192, X, 0) entry(193, X, 0) entry(194, X, 0) entry(195, X, 0) entry(196, X, 0) entry(197, X, 0) \
    entry(198, X, 0) entry(199, X, 0)

// Parameter lists: the first word's type, then plain words; only the first two are ever read.
#define GYROLUME_WORDS_0(first_type)
#define GYROLUME_WORDS_1(first_type) [[maybe_unused]] first_type first
#define GYROLUME_WORDS_2(first_type) GYROLUME_WORDS_1(first_type), [[maybe_unused]] std::int32_t second
#define GYROLUME_WORDS_3(first_type) GYROLUME_WORDS_2(first_type), std::int32_t
#define GYROLUME_WORDS_4(first_type) GYROLUME_WORDS_3(first_type), std::int32_t
#define GYROLUME_WORDS_5(first_type) GYROLUME_WORDS_4(first_type), std::int32_t
#define GYROLUME_WORDS_6(first_type) GYROLUME_WORDS_5(first_type), std::int32_t
#define GYROLUME_WORDS_7(first_type) GYROLUME_WORDS_6(first_type), std::int32_t

// Each behaviour's result and first word.
#define GYROLUME_RESULT_Z std::int32_t
#define GYROLUME_RESULT_O std::int32_t
#define GYROLUME_RESULT_V std::int32_t
#define GYROLUME_RESULT_A std::int32_t
#define GYROLUME_RESULT_F bool
#define GYROLUME_RESULT_T bool
#define GYROLUME_RESULT_B bool
#define GYROLUME_RESULT_N void
#define GYROLUME_RESULT_X void
#define GYROLUME_RESULT_E std::uint8_t*
#define GYROLUME_RESULT_U std::uint8_t*
#define GYROLUME_FIRST_Z std::int32_t
#define GYROLUME_FIRST_O std::int32_t
#define GYROLUME_FIRST_V std::int32_t
#define GYROLUME_FIRST_A std::int32_t
#define GYROLUME_FIRST_F std::int32_t
#define GYROLUME_FIRST_T std::int32_t
#define GYROLUME_FIRST_N std::int32_t
#define GYROLUME_FIRST_X std::int32_t
#define GYROLUME_FIRST_B bool*
#define GYROLUME_FIRST_E std::uint8_t*
#define GYROLUME_FIRST_U std::uint8_t*

#define GYROLUME_SIGNATURE(name, code, words) \
    GYROLUME_RESULT_##code GYROLUME_MEMBER_CALL name(GYROLUME_WORDS_##words(GYROLUME_FIRST_##code))

#define GYROLUME_DECLARE_OPERATION(position, code, words) GYROLUME_DECLARE_##code(position, code, words)
#define GYROLUME_DECLARE_PLAIN(position, code, words) \
    virtual GYROLUME_SIGNATURE(operation_##position, code, words);
#define GYROLUME_DECLARE_Z GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_O GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_V GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_A GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_F GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_T GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_B GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_N GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_X GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_E GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_U GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_E_part(position, code, words)                                                  \
    virtual std::uint8_t* GYROLUME_MEMBER_CALL operation_##position(std::uint8_t* first, part_class* part, \
                                                                    std::int32_t, std::int32_t, std::int32_t);
#define GYROLUME_DECLARE_P(position, code, words)                                                         \
    virtual std::uint8_t* GYROLUME_MEMBER_CALL operation_##position(                                \
        std::uint8_t* first, shape_class* shape, std::int32_t, std::int32_t fourth, std::int32_t fifth, \
        std::int32_t);
#define GYROLUME_DECLARE_RUN(position, code, words) \
    virtual void GYROLUME_MEMBER_CALL run(std::int32_t ignored1, host_scene* scene, std::int32_t ignored2) = 0;
#define GYROLUME_DECLARE_UUID(position, code, words) \
    virtual uuid_record* GYROLUME_MEMBER_CALL uuid(uuid_record* out, std::int32_t ignored) = 0;

class plugin_interface : public unknown_interface {
public:
    GYROLUME_PLUGIN_OPERATIONS(GYROLUME_DECLARE_OPERATION)

protected:
    plugin_interface() = default;
    ~plugin_interface() = default;
};

// The text every X entry throws, as a const char*.
inline constexpr const char* invalid_interface_text = "invalid interface plugin_interface";
