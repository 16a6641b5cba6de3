/*
 * Calls a loaded module through typed pointers and through raw machine words, and turns what comes
 * back into short phrases. probe_module sets the order: the entry points through their typed
 * pointers, the same ones by address, then the component's table, where positions 0 to 3 are
 * handled apart because they count or destroy the object. A phrase joins the returned word with
 * what was written into a pre-filled record_buffer. probe_log keeps the phrases in call order, so
 * moving a probe changes the transcript even when the answers stay the same.
 */
#include "tests/module_host/module_probe.h"

#include <cstdio>
#include <cstring>

#include "boundary/host_classes.h"
#include "tests/module_host/declining_host.h"
#include "tests/module_host/expected_table.h"
#include "tests/module_host/machine_call.h"
#include "tests/module_host/module_library.h"

// The line joins the transcript whether or not it matches, so a wrong answer does not shift the
// lines after it.
void probe_log::answer(const std::string& call, const std::string& seen, const std::string& expected) {
    transcript.push_back(call + ": " + seen);
    check(seen == expected, call + ": " + seen + ", expected " + expected);
}

// Failures alone are kept here; a check that must leave no transcript line calls this directly.
void probe_log::check(bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
}

namespace {

// Compared as text with the output of hex, so it must keep lower-case pairs with single spaces
// between them.
const char* const component_uuid_bytes = "a3 ac 59 70 0e 46 a9 bc 8c fb 9e 89 00 ec f1 54";
// Must differ from zero and from the last byte of an expected write, because writes() finds the
// end of a write by it. The identifier above ends in 54, so its end is seen.
constexpr unsigned char fill = 0xAA;

std::string hex(const unsigned char* bytes, std::size_t count) {
    std::string text;
    // Room for a space, two digits and the terminating null.
    char digits[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i ? " %02x" : "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// A record the module writes into, filled beforehand so that every written byte shows.
struct record_buffer {
    unsigned char bytes[64];
    record_buffer() { std::memset(bytes, fill, sizeof bytes); }
    machine_word address() const { return reinterpret_cast<machine_word>(bytes); }

    // zeros counts the leading zero bytes, and changed is the length up to the last byte that is
    // not fill. After 16 zero bytes both are 16 and the answer is "writes 16 zero bytes"; after 00
    // 05 they are 1 and 2, so the bytes are spelled out as "writes 00 05". An untouched byte
    // inside the range shows as aa.
    std::string writes() const {
        std::size_t zeros = 0;
        while (zeros < sizeof bytes && bytes[zeros] == 0) ++zeros;
        std::size_t changed = sizeof bytes;
        while (changed > 0 && bytes[changed - 1] == fill) --changed;
        // Must come before the comparison with zeros: in an untouched buffer both counts are 0,
        // which would read as "writes 0 zero bytes".
        if (changed == 0) return "writes nothing";
        if (zeros == changed) return "writes " + std::to_string(zeros) + (zeros == 1 ? " zero byte" : " zero bytes");
        return "writes " + hex(bytes, changed);
    }
};

// For functions that fill a caller's record and return its address: tells whether the result is
// that same record, null or something else.
std::string address_answer(machine_word result, const record_buffer& buffer) {
    if (result == buffer.address()) return "answers the first word";
    return result == 0 ? "answers null" : "answers another address";
}

// Only the last of the 16 bytes changes, so a module that compares just the beginning of an
// identifier would take this one for its own and be caught.
IID other_identifier() {
    IID id = plugin_interface_id;
    id.Data4[7] ^= 0xFF;
    return id;
}

void probe_exports(const module_exports& exports, probe_log& log) {
    const IID other = other_identifier();
    // Goes by address, not contents: a copy of plugin_interface_id would be labelled as differing,
    // so the probes must pass the original object.
    const auto identifier = [&](const IID* id) {
        return std::string(id == &plugin_interface_id ? "plugin_interface_id" : id ? "last byte differing" : "null");
    };
    for (const IID* id : {&plugin_interface_id, static_cast<const IID*>(&other), static_cast<const IID*>(nullptr)}) {
        log.answer("has_interface(" + identifier(id) + ")", "answers " + std::to_string(exports.has_interface(id, 0)),
                   id == &plugin_interface_id ? "answers 1" : "answers 0");
    }

    const char* name = exports.get_name(&plugin_interface_id, 0, nullptr, 0);
    log.answer("get_name(plugin_interface_id, 0)", name ? "answers \"" + std::string(name) + "\"" : "answers null",
               "answers \"Gyrolume ...\"");
    // Not a real IUnknown, only a non-null address, so get_name must not call through it. The
    // check compares pointers: the same string must come back, not an equal copy.
    IUnknown* some_interface = reinterpret_cast<IUnknown*>(&log);
    log.check(exports.get_name(&plugin_interface_id, 0, some_interface, 7) == name,
              "get_name depends on its third argument");
    const char* other_name = exports.get_name(&plugin_interface_id, 1, nullptr, 0);
    log.answer("get_name(plugin_interface_id, 1)", other_name ? "answers a name" : "answers null", "answers null");
    other_name = exports.get_name(&other, 0, nullptr, 0);
    log.answer("get_name(last byte differing, 0)", other_name ? "answers a name" : "answers null", "answers null");

    struct uuid_request {
        const IID* id;
        std::int32_t index;
        const char* expected;
    };
    // The first request is the valid one; each of the others has one thing wrong, the index or the
    // identifier. A null expected text stands for a refusal, which must clear the 16 bytes and not
    // leave them as they were.
    for (const uuid_request& r : {uuid_request{&plugin_interface_id, 0, component_uuid_bytes},
                                  uuid_request{&plugin_interface_id, 1, nullptr}, uuid_request{&other, 0, nullptr}}) {
        // A new buffer for each request, or the bytes of the first answer would still be there in
        // the next.
        record_buffer buffer;
        uuid_record* answer = exports.get_uuid(reinterpret_cast<uuid_record*>(buffer.bytes), r.id, r.index, 0);
        log.answer("get_uuid(" + identifier(r.id) + ", " + std::to_string(r.index) + ")",
                   address_answer(reinterpret_cast<machine_word>(answer), buffer) + "; " + buffer.writes(),
                   std::string("answers the first word; ") +
                       (r.expected ? std::string("writes ") + r.expected : "writes 16 zero bytes"));
    }

    int host_value = 0;
    // A non-null marker that is only compared, never followed. Starting from null would hide a
    // module that writes null on refusal.
    plugin_interface* const untouched = reinterpret_cast<plugin_interface*>(&host_value);
    for (const IID* id : {&plugin_interface_id, static_cast<const IID*>(&other)}) {
        plugin_interface* component = untouched;
        // Each call gets exactly one wrong argument: the right identifier with index 1, or the
        // differing one with index 0. The valid pair is left to create().
        const std::int32_t index = id == &plugin_interface_id ? 1 : 0;
        exports.create_interface(id, index, &component, 0, 0);
        log.answer("create_interface(" + identifier(id) + ", " + std::to_string(index) + ")",
                   component == untouched ? "leaves the pointer" : "writes the pointer", "leaves the pointer");
    }

    record_buffer info_buffer;
    plugin_info* info = reinterpret_cast<plugin_info*>(info_buffer.bytes);
    plugin_info* answer = exports.get_info(info, 0, 0);
    // get_info must leave the first four bytes alone, so they are compared with the fill before
    // the other fields are read.
    const unsigned char kept[4] = {fill, fill, fill, fill};
    std::string seen = address_answer(reinterpret_cast<machine_word>(answer), info_buffer) + "; first field " +
                       (std::memcmp(info_buffer.bytes, kept, 4) == 0 ? "kept" : "written");
    for (std::int32_t number :
         {info->unknown_number, info->major_version, info->unknown_zero_1, info->unknown_zero_2, info->unknown_zero_3})
        seen += "; " + std::to_string(number);
    // Texts go into the transcript as hex because the description has bytes above 7f; this way the
    // lines stay plain ASCII. "QTVR" becomes "51 54 56 52".
    for (const char* text : {info->base_name, info->unknown_text_1, info->unknown_text_2, info->description})
        seen += "; " + hex(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    const auto text_hex = [](const char* text) {
        return hex(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    };
    log.answer("get_info", seen,
               "answers the first word; first field kept; 430196; 2; 0; 0; 0; " + text_hex("Gyrolume10") + "; " +
                   text_hex("NORVANE") + "; " + text_hex("NORVANE") + "; " +
                   text_hex("QTVR\x83\x49\x83\x75\x83\x57\x83\x46\x83\x4e\x83\x67\x82\xf0\x8d\xec\x90\xac\x82\xb7"
                            "\x82\xe9\x83\x76\x83\x89\x83\x4f\x83\x43\x83\x93"));

    log.answer("get_text_encoding", "answers " + std::to_string(exports.get_text_encoding(0, 0)), "answers 932");
    log.answer("is_resident", exports.is_resident(0, 0, 0) ? "answers true" : "answers false", "answers false");
}

// Each entry point once more at the machine level: the words pushed, the stack afterwards.
void probe_export_stack(const module_exports& exports, probe_log& log) {
    record_buffer buffer;
    plugin_interface* component = nullptr;
    const machine_word id = reinterpret_cast<machine_word>(&plugin_interface_id);
    // One row for each entry point, in the order of export_names. Shorter rows are padded with
    // zeros to five, and export_words says how many words count: two for has_interface, all five
    // for create_interface.
    const machine_word words[7][5] = {
        {id, 0},
        {id, 0, 0, 0},
        {buffer.address(), id, 0, 0},
        {id, 0, reinterpret_cast<machine_word>(&component), 0, 0},
        {buffer.address(), 0, 0},
        {0, 0},
        {0, 0, 0},
    };
    for (int i = 0; i < 7; ++i) {
        const machine_answer answer = call_with_words(exports.addresses[i], words[i], export_words[i]);
        // stack_left is 0 when the callee removed just the words it was given. Where the stack was
        // not checked, the number is ignored.
        log.check(!answer.stack_checked || answer.stack_left == 0,
                  std::string(export_names[i]) + " leaves the stack moved by " + std::to_string(answer.stack_left));
    }
    // The create_interface row asks for a valid component, so this call makes a real one that has
    // to be released here. Release answering 0 also shows that nothing else held a reference.
    log.check(component != nullptr, "create_interface through its address made no component");
    if (component != nullptr) log.check(component->Release() == 0, "a fresh component is counted more than once");
}

// The pointer starts as null, so a refusal that leaves it alone comes back as null. Otherwise the
// caller owns one reference and must give it back.
plugin_interface* create(const module_exports& exports) {
    plugin_interface* component = nullptr;
    exports.create_interface(&plugin_interface_id, 0, &component, 0, 0);
    return component;
}

// Hides the two ways of passing the object. A com entry takes it as an ordinary first word, so an
// entry with two words is called with three; the others get it through call_member. words may be
// null when entry.words is 0.
machine_answer call_entry(void* component, int position, const expected_entry& entry, const machine_word* words) {
    const void* function = table_entry(component, position);
    if (entry.com) {
        // Holds the object and at most three words, so a com entry in the expected table must not
        // ask for more.
        machine_word with_object[4] = {reinterpret_cast<machine_word>(component)};
        for (int i = 0; i < entry.words; ++i) with_object[i + 1] = words[i];
        return call_with_words(function, with_object, entry.words + 1);
    }
    return call_member(component, function, words, entry.words);
}

// Position, code and word count together: position 7 with code Z and two words would read "entry 7
// Z2".
std::string position_name(int position, const expected_entry& entry) {
    return "entry " + std::to_string(position) + " " + entry.code + std::to_string(entry.words);
}

// Goes through check and not answer, so the transcript is the same whether or not the stack could
// be checked.
void check_stack(probe_log& log, const std::string& call, const machine_answer& answer) {
    log.check(!answer.stack_checked || answer.stack_left == 0,
              call + " leaves the stack moved by " + std::to_string(answer.stack_left));
}

// Counting and the destructor entry, through the table's first four positions.
void probe_counting(const module_exports& exports, const std::vector<expected_entry>& table, probe_log& log) {
    plugin_interface* component = create(exports);
    if (component == nullptr) {
        log.check(false, "create_interface(plugin_interface_id, 0) made no component");
        return;
    }
    log.answer("create_interface(plugin_interface_id, 0)", "count " + std::to_string(component->reference_count()),
               "count 1");

    record_buffer result;
    const IID ids[2] = {plugin_interface_id, other_identifier()};
    // Both identifiers must be refused, even the component's own, and the result pointer must stay
    // unwritten, not be set to null. Because nothing may be written, one buffer serves both calls.
    // The loop variable has to be a reference, since the label below compares its address with the
    // array's start.
    for (const IID& id : ids) {
        const machine_word words[2] = {reinterpret_cast<machine_word>(&id), result.address()};
        const machine_answer answer = call_entry(component, 0, table[0], words);
        check_stack(log, position_name(0, table[0]), answer);
        char code[16];
        // The result code is 32 bits wide; the mask drops whatever a wider machine word holds
        // above them.
        std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(answer.result & 0xFFFFFFFFu));
        log.answer(position_name(0, table[0]) + " " + (&id == ids ? "plugin_interface_id" : "last byte differing"),
                   std::string("answers ") + code + "; " + result.writes(), "answers 80004002; writes nothing");
    }

    const int steps[3] = {1, 2, 2};  // AddRef, then Release twice
    const char* expected[3] = {"answers 2", "answers 1", "answers 0"};
    // The component starts at count 1, so AddRef gives 2 and the two Releases give 1 and 0. After
    // the last one the pointer must not be used, which is why the destructor check makes a
    // component of its own.
    for (int i = 0; i < 3; ++i) {
        const machine_answer answer = call_entry(component, steps[i], table[steps[i]], nullptr);
        check_stack(log, position_name(steps[i], table[steps[i]]), answer);
        log.answer(position_name(steps[i], table[steps[i]]),
                   "answers " + std::to_string(static_cast<std::uint32_t>(answer.result)), expected[i]);
    }

    // The destructor entry takes the flags word of a Windows compiler's deleting destructor.
    component = create(exports);
    if (component == nullptr) return;
    // Flag 1 asks the destructor to free the memory as well. The object is gone after this call,
    // so there is no Release, and the pointer is only compared as an address.
    const machine_word free_it[1] = {1};
    const machine_answer answer = call_entry(component, 3, table[3], free_it);
    check_stack(log, position_name(3, table[3]), answer);
    log.answer(position_name(3, table[3]),
               answer.result == reinterpret_cast<machine_word>(component) ? "answers the object" : "answers another address",
               "answers the object");
}

// What an entry of a given code must be seen to do, called with a record as its first word
// and second_word as its second.
std::string expected_answer(const expected_entry& entry, machine_word second_word) {
    // These phrases must match those of seen_answer and writes() to the letter, since the two
    // sides are compared as text. For code A the second word itself is expected: 1010 gives
    // "answers 1010; writes nothing".
    const std::string& c = entry.code;
    if (c == "Z") return "answers 0; writes nothing";
    if (c == "O") return "answers 1; writes nothing";
    if (c == "V") return "answers 430286; writes nothing";
    if (c == "A") return "answers " + std::to_string(second_word) + "; writes nothing";
    if (c == "F") return "answers false; writes nothing";
    if (c == "T") return "answers true; writes nothing";
    if (c == "B") return "answers true; writes 1 zero byte";
    if (c == "N") return "answers nothing; writes nothing";
    if (c == "E") return "answers the first word; writes 1 zero byte";
    if (c == "U") return "answers the first word; writes 16 zero bytes";
    if (c == "UUID") return std::string("answers the first word; writes ") + component_uuid_bytes;
    // seen_answer cannot produce this phrase, so an unknown code in the table always ends as a
    // failure and never passes unnoticed.
    return "a code without a plain answer: " + c;
}

// Puts the raw result word into the phrase that suits the entry's code; the code decides how much
// of the word means anything.
std::string seen_answer(const expected_entry& entry, const machine_answer& answer, const record_buffer& buffer) {
    const std::string& c = entry.code;
    std::string seen;
    if (c == "Z" || c == "O" || c == "V" || c == "A") {
        // Only the low 32 bits count, read as signed: ffffffff shows as -1.
        seen = "answers " + std::to_string(static_cast<std::int32_t>(answer.result));
    } else if (c == "F" || c == "T" || c == "B") {
        // A truth value is one byte: al.
        seen = (answer.result & 0xFF) ? "answers true" : "answers false";
    } else if (c == "N") {
        // The result word is left out because a function that returns nothing may leave any value
        // there.
        seen = "answers nothing";
    } else {
        // The remaining codes, such as E, U and UUID, return the address of the record they were
        // given.
        seen = address_answer(answer.result, buffer);
    }
    return seen + "; " + buffer.writes();
}

// Tries an entry that accepts one kind of argument with a part, with a plain shape and with null.
// Only the part may be answered with the record; the other two must give null and leave the record
// untouched.
void probe_part_entry(plugin_interface* component, int position, const expected_entry& entry, probe_log& log) {
    part_class part;
    shape_class shape;
    struct case_ {
        const char* name;
        shape_class* argument;
        const char* expected;
    };
    for (const case_& c : {case_{"part", &part, "answers the first word; writes 1 zero byte"},
                           case_{"shape", &shape, "answers null; writes nothing"},
                           case_{"null", nullptr, "answers null; writes nothing"}}) {
        record_buffer buffer;
        // The words from 3 on are filler, and entry.words decides how many are passed on.
        const machine_word words[6] = {buffer.address(), reinterpret_cast<machine_word>(c.argument), 3, 4, 5, 6};
        const machine_answer answer = call_entry(component, position, entry, words);
        check_stack(log, position_name(position, entry), answer);
        log.answer(position_name(position, entry) + " " + c.name,
                   address_answer(answer.result, buffer) + "; " + buffer.writes(), c.expected);
    }
}

void probe_throwing_entry(plugin_interface* component, int position, const expected_entry& entry, probe_log& log) {
    using entry_without_words = void(GYROLUME_MEMBER_CALL*)(void* object);
    // This pointer type passes the object and nothing else, so an entry with code X must take no
    // words of its own.
    const auto function = reinterpret_cast<entry_without_words>(const_cast<void*>(table_entry(component, position)));
    // Stays as it is if the entry returns normally, which then fails the comparison. A thrown
    // string literal is caught as const char*, and its text must match too.
    std::string seen = "returns";
    try {
        function(component);
    } catch (const char* text) {
        seen = std::string("throws \"") + text + "\"";
    } catch (...) {
        seen = "throws something else";
    }
    log.answer(position_name(position, entry), seen, "throws \"invalid interface plugin_interface\"");
}

// The run of a user who declines the host's dialog: the dialog is made, asked and given back.
void probe_run_entry(plugin_interface* component, int position, const expected_entry& entry, probe_log& log) {
    declining_host_record record;
    host_scene* scene = make_declining_scene(record, ask_outcome::decline);
    // The scene is the second argument, as in the direct call to run below. The words around it
    // are non-zero and differ from each other.
    const machine_word words[3] = {0x11, reinterpret_cast<machine_word>(scene), 0x33};
    const machine_answer answer = call_entry(component, position, entry, words);
    check_stack(log, position_name(position, entry), answer);
    // One dialog made and no references kept shows that the run released what it created, even
    // though the user declined.
    log.answer(position_name(position, entry) + " declined",
               "dialogs " + std::to_string(record.dialogs_created) + "; title \"" + record.dialog_title +
                   "\"; references kept " + std::to_string(record.dialog_references) + "; other scene calls " +
                   std::to_string(record.other_scene_calls),
               "dialogs 1; title \"Gyrolume\"; references kept 0; other scene calls 0");
    destroy_declining_scene(scene);

    // The host's exception passes through the run, which gives its dialog back on the way.
    record = {};
    // The record was emptied just before, so the counts of the declined run do not carry over into
    // this one.
    scene = make_declining_scene(record, ask_outcome::throw_host_exception);
    std::string seen = "returns";
    try {
        // This call goes through the interface's own run; position serves only to name the
        // transcript line.
        component->run(0, scene, 0);
    } catch (const host_exception& exception) {
        seen = "passes the host's exception " + std::to_string(exception.code);
    } catch (...) {
        seen = "throws something else";
    }
    // A kept reference here would mean that the dialog was not released while the exception passed
    // through.
    log.answer(position_name(position, entry) + " host throws",
               seen + "; references kept " + std::to_string(record.dialog_references),
               "passes the host's exception 42; references kept 0");
    destroy_declining_scene(scene);
}

// One component serves every position from 4 up, so no entry may destroy it or keep a reference to
// it. Positions 0 to 3 are left out because they would do just that.
void probe_table(const module_exports& exports, const std::vector<expected_entry>& table, probe_log& log) {
    plugin_interface* component = create(exports);
    if (component == nullptr) return;
    for (int position = 4; position < static_cast<int>(table.size()); ++position) {
        const expected_entry& entry = table[position];
        if (entry.code == "P") {
            probe_part_entry(component, position, entry, log);
        } else if (entry.code == "X") {
            probe_throwing_entry(component, position, entry, log);
        } else if (entry.code == "RUN") {
            probe_run_entry(component, position, entry, log);
        } else {
            record_buffer buffer;
            // The second word differs at each position, 1004 at position 4 and 1005 at position 5,
            // so an entry that should echo it cannot pass by returning a constant.
            const machine_word second = 1000 + static_cast<machine_word>(position);
            const machine_word words[7] = {buffer.address(), second, 3, 4, 5, 6, 7};
            const machine_answer answer = call_entry(component, position, entry, words);
            check_stack(log, position_name(position, entry), answer);
            log.answer(position_name(position, entry), seen_answer(entry, answer, buffer),
                       expected_answer(entry, second));
        }
    }
    // Checked before the Release below, while the reference from create() should be the only one.
    log.check(component->reference_count() == 1, "the table's entries changed the count");
    component->Release();
}

}  // namespace

void probe_module(const module_exports& exports, probe_log& log) {
    const std::vector<expected_entry> table = expected_table();
    // probe_table runs to the size of this table, and an entry's index is its position. A lost row
    // would shorten the probe and shift each position after it.
    log.check(table.size() == 205, "the expected table has " + std::to_string(table.size()) + " entries");
    probe_exports(exports, log);
    probe_export_stack(exports, log);
    probe_counting(exports, table, log);
    probe_table(exports, table, log);
}
