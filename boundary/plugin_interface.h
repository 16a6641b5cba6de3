/*
 * Turns one list of table rows into the virtual functions of plugin_interface, the class through
 * whose table the host calls a component. The list takes a macro, entry, and applies it to each
 * row, so the same rows can be expanded for other purposes. Here GYROLUME_DECLARE_OPERATION uses
 * the behaviour's name to pick a declaring macro. Eleven behaviours share a plain form put
 * together from the RESULT, FIRST and WORDS macros, while the other four spell out their own
 * parameters. Only run and uuid are declared pure; the remaining entries need definitions of their
 * own.
 */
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

// The 200 entries in table order: entry(position, behaviour, argument words). The behaviours:
//   answers_zero, answers_one: the 32-bit integer 0 or 1;
//   answers_false, answers_true: the 8-bit truth value;
//   answers_430286: that number (what the host makes of it is its own affair);
//   answers_second: its second argument;
//   does_nothing;
//   clears_first_byte: writes one zero byte at its first argument and answers that address;
//   clears_first_byte_of_part: the same, as the entry that passes_part_on calls with a part;
//   clears_sixteen_bytes: writes 16 zero bytes at its first argument and answers the address;
//   clears_flag_answers_true: writes false at its first argument and answers true;
//   passes_part_on: hands a shape that is a part on to clears_first_byte_of_part, else null;
//   throws_invalid_interface: throws "invalid interface plugin_interface";
//   run, uuid: main_component's run and uuid.
// An address or a record answered through the first word is how a Windows C++ compiler
// returns a record: the caller passes where it goes and gets the address back.
#define GYROLUME_PLUGIN_OPERATIONS(entry) \
    entry(0, answers_zero, 1) entry(1, answers_zero, 2) entry(2, answers_zero, 2) entry(3, answers_zero, 3) \
    entry(4, does_nothing, 3) entry(5, does_nothing, 3) entry(6, does_nothing, 3) entry(7, does_nothing, 3) \
    entry(8, does_nothing, 3) entry(9, does_nothing, 3) entry(10, does_nothing, 3) \
    entry(11, does_nothing, 3) entry(12, does_nothing, 3) entry(13, does_nothing, 3) \
    entry(14, does_nothing, 3) entry(15, does_nothing, 3) entry(16, does_nothing, 3) \
    entry(17, does_nothing, 3) entry(18, answers_zero, 2) entry(19, does_nothing, 3) \
    entry(20, does_nothing, 4) entry(21, answers_zero, 3) entry(22, clears_first_byte, 6) \
    entry(23, clears_first_byte, 7) entry(24, clears_first_byte, 5) entry(25, clears_first_byte, 3) \
    entry(26, clears_first_byte, 3) entry(27, run, 3) entry(28, clears_first_byte, 3) \
    entry(29, clears_first_byte, 6) entry(30, clears_first_byte, 6) entry(31, answers_430286, 0) \
    entry(32, clears_first_byte, 4) entry(33, clears_first_byte, 5) entry(34, clears_first_byte, 5) \
    entry(35, clears_first_byte, 3) entry(36, answers_true, 1) entry(37, answers_false, 0) \
    entry(38, answers_false, 0) entry(39, answers_zero, 2) entry(40, answers_zero, 2) \
    entry(41, answers_zero, 2) entry(42, answers_zero, 2) entry(43, answers_zero, 2) \
    entry(44, answers_zero, 2) entry(45, answers_zero, 2) entry(46, answers_zero, 2) \
    entry(47, does_nothing, 1) entry(48, answers_false, 1) entry(49, answers_false, 1) \
    entry(50, answers_false, 1) entry(51, answers_false, 1) entry(52, answers_true, 3) \
    entry(53, answers_true, 4) entry(54, answers_true, 4) entry(55, answers_true, 3) \
    entry(56, answers_false, 2) entry(57, answers_true, 2) entry(58, clears_first_byte_of_part, 5) \
    entry(59, clears_first_byte, 5) entry(60, clears_first_byte, 5) entry(61, clears_first_byte, 3) \
    entry(62, answers_false, 1) entry(63, answers_one, 1) entry(64, does_nothing, 4) \
    entry(65, answers_false, 1) entry(66, does_nothing, 2) entry(67, does_nothing, 2) \
    entry(68, does_nothing, 2) entry(69, answers_false, 1) entry(70, does_nothing, 3) \
    entry(71, clears_first_byte, 3) entry(72, clears_first_byte, 3) entry(73, does_nothing, 5) \
    entry(74, clears_first_byte, 3) entry(75, clears_first_byte, 3) entry(76, clears_first_byte, 3) \
    entry(77, answers_zero, 2) entry(78, does_nothing, 1) entry(79, clears_first_byte, 4) \
    entry(80, clears_first_byte, 4) entry(81, clears_first_byte, 3) entry(82, answers_zero, 0) \
    entry(83, does_nothing, 2) entry(84, clears_first_byte, 3) entry(85, clears_first_byte, 3) \
    entry(86, clears_first_byte, 4) entry(87, clears_first_byte, 3) entry(88, clears_first_byte, 3) \
    entry(89, answers_zero, 2) entry(90, does_nothing, 3) entry(91, does_nothing, 3) \
    entry(92, does_nothing, 1) entry(93, does_nothing, 2) entry(94, answers_false, 4) \
    entry(95, does_nothing, 2) entry(96, does_nothing, 2) entry(97, answers_second, 3) \
    entry(98, clears_first_byte, 5) entry(99, answers_zero, 2) entry(100, clears_first_byte, 4) \
    entry(101, uuid, 2) entry(102, clears_sixteen_bytes, 3) entry(103, clears_first_byte, 3) \
    entry(104, clears_first_byte, 3) entry(105, does_nothing, 3) entry(106, does_nothing, 3) \
    entry(107, clears_first_byte, 3) entry(108, passes_part_on, 6) entry(109, clears_first_byte, 2) \
    entry(110, does_nothing, 2) entry(111, answers_false, 2) entry(112, answers_false, 2) \
    entry(113, clears_flag_answers_true, 3) entry(114, answers_zero, 2) entry(115, clears_first_byte, 4) \
    entry(116, clears_first_byte, 3) entry(117, clears_first_byte, 2) entry(118, answers_false, 1) \
    entry(119, does_nothing, 1) entry(120, throws_invalid_interface, 0) \
    entry(121, throws_invalid_interface, 0) entry(122, throws_invalid_interface, 0) \
    entry(123, throws_invalid_interface, 0) entry(124, throws_invalid_interface, 0) \
    entry(125, throws_invalid_interface, 0) entry(126, throws_invalid_interface, 0) \
    entry(127, throws_invalid_interface, 0) entry(128, throws_invalid_interface, 0) \
    entry(129, throws_invalid_interface, 0) entry(130, throws_invalid_interface, 0) \
    entry(131, throws_invalid_interface, 0) entry(132, throws_invalid_interface, 0) \
    entry(133, throws_invalid_interface, 0) entry(134, throws_invalid_interface, 0) \
    entry(135, throws_invalid_interface, 0) entry(136, throws_invalid_interface, 0) \
    entry(137, throws_invalid_interface, 0) entry(138, throws_invalid_interface, 0) \
    entry(139, throws_invalid_interface, 0) entry(140, throws_invalid_interface, 0) \
    entry(141, throws_invalid_interface, 0) entry(142, throws_invalid_interface, 0) \
    entry(143, throws_invalid_interface, 0) entry(144, throws_invalid_interface, 0) \
    entry(145, throws_invalid_interface, 0) entry(146, throws_invalid_interface, 0) \
    entry(147, throws_invalid_interface, 0) entry(148, throws_invalid_interface, 0) \
    entry(149, throws_invalid_interface, 0) entry(150, throws_invalid_interface, 0) \
    entry(151, throws_invalid_interface, 0) entry(152, throws_invalid_interface, 0) \
    entry(153, throws_invalid_interface, 0) entry(154, throws_invalid_interface, 0) \
    entry(155, throws_invalid_interface, 0) entry(156, throws_invalid_interface, 0) \
    entry(157, throws_invalid_interface, 0) entry(158, throws_invalid_interface, 0) \
    entry(159, throws_invalid_interface, 0) entry(160, throws_invalid_interface, 0) \
    entry(161, throws_invalid_interface, 0) entry(162, throws_invalid_interface, 0) \
    entry(163, throws_invalid_interface, 0) entry(164, throws_invalid_interface, 0) \
    entry(165, throws_invalid_interface, 0) entry(166, throws_invalid_interface, 0) \
    entry(167, throws_invalid_interface, 0) entry(168, throws_invalid_interface, 0) \
    entry(169, throws_invalid_interface, 0) entry(170, throws_invalid_interface, 0) \
    entry(171, throws_invalid_interface, 0) entry(172, throws_invalid_interface, 0) \
    entry(173, throws_invalid_interface, 0) entry(174, throws_invalid_interface, 0) \
    entry(175, throws_invalid_interface, 0) entry(176, throws_invalid_interface, 0) \
    entry(177, throws_invalid_interface, 0) entry(178, throws_invalid_interface, 0) \
    entry(179, throws_invalid_interface, 0) entry(180, throws_invalid_interface, 0) \
    entry(181, throws_invalid_interface, 0) entry(182, throws_invalid_interface, 0) \
    entry(183, throws_invalid_interface, 0) entry(184, throws_invalid_interface, 0) \
    entry(185, throws_invalid_interface, 0) entry(186, throws_invalid_interface, 0) \
    entry(187, throws_invalid_interface, 0) entry(188, throws_invalid_interface, 0) \
    entry(189, throws_invalid_interface, 0) entry(190, throws_invalid_interface, 0) \
    entry(191, throws_invalid_interface, 0) entry(192, throws_invalid_interface, 0) \
    entry(193, throws_invalid_interface, 0) entry(194, throws_invalid_interface, 0) \
    entry(195, throws_invalid_interface, 0) entry(196, throws_invalid_interface, 0) \
    entry(197, throws_invalid_interface, 0) entry(198, throws_invalid_interface, 0) \
    entry(199, throws_invalid_interface, 0)

// Parameter lists: the first word's type, then plain words; only the first two are ever read.
#define GYROLUME_WORDS_0(first_type)
// maybe_unused keeps compilers quiet about the many entries whose body never looks at the word.
#define GYROLUME_WORDS_1(first_type) [[maybe_unused]] first_type first
// Each list extends the one before it, so the names first and second stay the same at every
// length. A behaviour that reads second, such as answers_second, needs a row with at least two
// words.
#define GYROLUME_WORDS_2(first_type) GYROLUME_WORDS_1(first_type), [[maybe_unused]] std::int32_t second
// From the third word on the parameters have no name, so a body built from this list cannot read
// them. They must still be declared: on 32-bit Windows the called function removes its arguments
// from the stack, and three words mean 12 bytes. A wrong count would leave the caller's stack
// pointer off.
#define GYROLUME_WORDS_3(first_type) GYROLUME_WORDS_2(first_type), std::int32_t
#define GYROLUME_WORDS_4(first_type) GYROLUME_WORDS_3(first_type), std::int32_t
#define GYROLUME_WORDS_5(first_type) GYROLUME_WORDS_4(first_type), std::int32_t
#define GYROLUME_WORDS_6(first_type) GYROLUME_WORDS_5(first_type), std::int32_t
// The longest list in use, for entry 23. A row with eight words would need a GYROLUME_WORDS_8 here
// first.
#define GYROLUME_WORDS_7(first_type) GYROLUME_WORDS_6(first_type), std::int32_t

// Each behaviour's result and first word.
#define GYROLUME_RESULT_answers_zero std::int32_t
#define GYROLUME_RESULT_answers_one std::int32_t
#define GYROLUME_RESULT_answers_430286 std::int32_t
#define GYROLUME_RESULT_answers_second std::int32_t
// bool rather than a 32-bit integer matters to the caller: on 32-bit Windows a bool comes back in
// the low byte of eax alone, and the other bytes carry no meaning. Exchanging answers_false for
// answers_zero in a row therefore changes the interface, although both mean 0.
#define GYROLUME_RESULT_answers_false bool
#define GYROLUME_RESULT_answers_true bool
#define GYROLUME_RESULT_clears_flag_answers_true bool
#define GYROLUME_RESULT_does_nothing void
#define GYROLUME_RESULT_throws_invalid_interface void
// The result has the same type as the first word, because these behaviours hand back the address
// they were given.
#define GYROLUME_RESULT_clears_first_byte std::uint8_t*
#define GYROLUME_RESULT_clears_sixteen_bytes std::uint8_t*
// A behaviour that never uses its first word takes it as a plain integer, whatever the host puts
// there. On 32-bit Windows an address fills one word as well, so the argument size is right in
// either case.
#define GYROLUME_FIRST_answers_zero std::int32_t
#define GYROLUME_FIRST_answers_one std::int32_t
// Needed to form the signature, though entry 31 has no words: GYROLUME_WORDS_0 drops the type. The
// same goes for throws_invalid_interface.
#define GYROLUME_FIRST_answers_430286 std::int32_t
#define GYROLUME_FIRST_answers_second std::int32_t
#define GYROLUME_FIRST_answers_false std::int32_t
#define GYROLUME_FIRST_answers_true std::int32_t
#define GYROLUME_FIRST_does_nothing std::int32_t
#define GYROLUME_FIRST_throws_invalid_interface std::int32_t
// Differs from answers_true in this word: it is an address that the behaviour writes a false to,
// so it must be typed as a pointer.
#define GYROLUME_FIRST_clears_flag_answers_true bool*
#define GYROLUME_FIRST_clears_first_byte std::uint8_t*
#define GYROLUME_FIRST_clears_sixteen_bytes std::uint8_t*

// Builds result, calling convention, name and parameters without a semicolon or virtual, so it can
// serve a declaration or the head of a definition. For clears_first_byte with 6 words it gives a
// std::uint8_t* function taking std::uint8_t* first, std::int32_t second and four unnamed words.
#define GYROLUME_SIGNATURE(name, code, words) \
    GYROLUME_RESULT_##code GYROLUME_MEMBER_CALL name(GYROLUME_WORDS_##words(GYROLUME_FIRST_##code))

// Pastes the behaviour's name onto GYROLUME_DECLARE_ to choose the macro for the row. entry(0,
// answers_zero, 1) becomes GYROLUME_DECLARE_answers_zero(0, answers_zero, 1), and in the end a
// virtual operation_0 that takes one integer and returns one. A behaviour without such a macro
// does not compile.
#define GYROLUME_DECLARE_OPERATION(position, code, words) GYROLUME_DECLARE_##code(position, code, words)
#define GYROLUME_DECLARE_PLAIN(position, code, words) \
    virtual GYROLUME_SIGNATURE(operation_##position, code, words);
// These names have no parameter list of their own: each is replaced by GYROLUME_DECLARE_PLAIN,
// which then takes the arguments that follow. A new plain behaviour needs a line here as well as
// its RESULT and FIRST lines.
#define GYROLUME_DECLARE_answers_zero GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_answers_one GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_answers_430286 GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_answers_second GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_answers_false GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_answers_true GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_clears_flag_answers_true GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_does_nothing GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_throws_invalid_interface GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_clears_first_byte GYROLUME_DECLARE_PLAIN
#define GYROLUME_DECLARE_clears_sixteen_bytes GYROLUME_DECLARE_PLAIN
// Written out because its second word is a part_class address, which the WORDS macros cannot
// express. The words argument is not used here, so the 5 in the row for entry 58 does not shape
// the signature; a change must be made in both places.
#define GYROLUME_DECLARE_clears_first_byte_of_part(position, code, words) \
    virtual std::uint8_t* GYROLUME_MEMBER_CALL operation_##position(std::uint8_t* first, part_class* part, \
                                                                    std::int32_t, std::int32_t, std::int32_t);
// Takes any shape_class, whereas entry 58 takes a part_class, so the shape's real class must be
// settled before it is handed on. As above, the six parameters are fixed here and not by the row's
// count.
#define GYROLUME_DECLARE_passes_part_on(position, code, words) \
    virtual std::uint8_t* GYROLUME_MEMBER_CALL operation_##position(                                \
        std::uint8_t* first, shape_class* shape, std::int32_t, std::int32_t fourth, std::int32_t fifth, \
        std::int32_t);
// Neither the position nor the count is used: the function is called run, and its place in the
// table comes only from where the row stands in the list. The scene arrives as the second word and
// is borrowed, so run must not release it.
#define GYROLUME_DECLARE_run(position, code, words) \
    virtual void GYROLUME_MEMBER_CALL run(std::int32_t ignored1, host_scene* scene, std::int32_t ignored2) = 0;
// Pure like run, so a component class cannot be instantiated until it overrides both. The record
// goes to the address in the first word, and that address is also the answer.
#define GYROLUME_DECLARE_uuid(position, code, words) \
    virtual uuid_record* GYROLUME_MEMBER_CALL uuid(uuid_record* out, std::int32_t ignored) = 0;

// With five inherited entries in front, entry n sits in slot 5 + n: run is slot 32 and uuid slot
// 106, counted from 0. A virtual function added to the base, or here ahead of the list, would
// shift every entry after it and make the host call the wrong ones.
class plugin_interface : public unknown_interface {
public:
    // The order of the rows alone decides the slots; the position merely goes into the name.
    // Swapping two rows would move both functions in the table while their names kept the old
    // numbers. The whole list expands on this one line, so compilers tend to report a faulty row
    // here.
    GYROLUME_PLUGIN_OPERATIONS(GYROLUME_DECLARE_OPERATION)

protected:
    plugin_interface() = default;
    // Protected, so code that holds a plugin_interface* cannot delete the component through it;
    // its lifetime is governed by the reference count that create_interface starts at one.
    ~plugin_interface() = default;
};

// The text every throws_invalid_interface entry throws, as a const char*.
inline constexpr const char* invalid_interface_text = "invalid interface plugin_interface";
