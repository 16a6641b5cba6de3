/*
 * Builds the manual page as one roff string, section by section, in manual_page. Options and
 * subcommands come from the command references passed in, exit statuses and limits from their own
 * tables, and the longer prose from the constants below. Two escapers share the work: literal is
 * for names and commands, which bold and italic wrap in font changes, and roff_text is for running
 * prose. The constants go in as they stand, so they carry their own escapes and requests.
 */
#include "cli/manual_page.h"

#include "budgets/budgets.h"

#include "cli/command_line.h"

namespace gyrolume_cli {

namespace {

// An option's name or a command as roff sets it: every hyphen a minus, so that it can be
// searched for and copied.
std::string literal(const std::string& text) {
    // A backslash becomes \e, which roff prints as a backslash, so a-b\c comes out as a\-b\ec. A
    // leading dot is not guarded here: bold and italic put a font escape in front of it, and
    // budget_entries uses the result in mid-line.
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    return out;
}

// Takes plain text, not roff: literal would escape the backslashes of text already set, so a
// result must not go through bold or italic again.
std::string bold(const std::string& text) { return "\\fB" + literal(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + literal(text) + "\\fR"; }

// An optional repeating positional FILE becomes [FILE ...]; a required one loses the brackets. A
// named option shows only the last of its names, so it must have at least one, followed by its
// value if it takes one.
std::string usage_of(const option_reference& option) {
    if (!option.positional.empty()) {
        const std::string name = italic(option.positional) + (option.repeats ? " ..." : "");
        return option.required ? name : "[" + name + "]";
    }
    return bold(option.names.back()) + (option.value.empty() ? "" : " " + italic(option.value));
}

// Options that are neither required nor positional are left to the words [options]. A command info
// with a required positional MOVIE and an optional --json gives, fonts aside, gyrolume info
// [options] MOVIE.
std::string synopsis(const command_reference& command) {
    std::string line = bold(command.name == "gyrolume" ? "gyrolume" : "gyrolume " + command.name) + " [options]";
    for (const option_reference& option : command.options)
        if (option.required || !option.positional.empty()) line += " " + usage_of(option);
    return line + "\n";
}

// Makes one .TP item: roff takes the line after .TP as the tag and what follows as the indented
// text, so the heading must stay on a single line. A named option lists all its names here, where
// usage_of gives just one.
std::string entry(const option_reference& option) {
    std::string heading;
    if (option.positional.empty()) {
        for (const std::string& name : option.names) heading += (heading.empty() ? "" : ", ") + bold(name);
        if (!option.value.empty()) heading += " " + italic(option.value);
    } else {
        heading = usage_of(option);
    }
    // The description is escaped before the other pieces are added, because those already hold
    // font escapes from bold that roff_text would turn into visible backslashes.
    std::string text = roff_text(option.description);
    if (!text.empty() && text.back() != '.') text += ".";
    if (option.required) text += " Required.";
    if (!option.choices.empty()) {
        text += " One of:";
        // The loop variable is a reference into option.choices, so comparing addresses finds the
        // last element by position, whatever its text. Choices a and b read "One of: a, b."
        for (const std::string& choice : option.choices)
            text += " " + bold(choice) + (&choice == &option.choices.back() ? "." : ",");
    }
    if (!option.default_value.empty()) text += " Default: " + bold(option.default_value) + ".";
    return ".TP\n" + heading + "\n" + text + "\n";
}

const char* const description =
    ".B gyrolume\n"
    "loads the Gyrolume10 plug-in module as its 3D modelling host does and runs the module's command on a model\n"
    "(anything assimp reads: OBJ, PLY, STL, glTF, COLLADA, FBX, ...) or on a built-in scene.\n"
    "The command orbits a camera over rows and columns around the camera's target, renders one view at each\n"
    "place of the grid and writes the views as a QuickTime VR 1.0 object movie: dragging the mouse across\n"
    "the movie turns the object.\n"
    "The other subcommands turn any linear movie, or a turntable's photos, into an object movie, show what a\n"
    "movie holds, and write a self-contained HTML page that plays an object movie in any browser, offline.\n"
    ".PP\n"
    "Photos are taken in the natural order of their names, row by row. Baseline JPEG files go into the movie\n"
    "byte for byte as Photo-JPEG frames, and 8-bit PNG files as PNG frames; progressive JPEG, 16-bit PNG,\n"
    "WebP, TIFF and BMP pictures, and photos whose Exif orientation turns them, are decoded and encoded once.\n"
    "Every photo must have the first one's size unless\n.B \\-\\-size\nor\n.B \\-\\-fit\nscales them; fewer photos\n"
    "than views leave views missing, with a warning, and more are refused.\n"
    "In a folder, files without a picture's extension, subfolders and hidden files are left out, each\n"
    "named in a warning.\n";

// .IR and .BR alternate two fonts over their arguments without a space between, which sets the
// bracket or semicolon in roman right against the name.
const char* const environment =
    ".SH ENVIRONMENT\n"
    ".TP\n.B TMPDIR\n"
    "The folder in which a capture makes its own temporary folder for the module's temporary movie\n"
    "(default\n.IR /tmp ).\n"
    ".TP\n.B GYROLUME_LIBRARY_DIR\n"
    "The folder of gyrolume's decoding and model-reading libraries and of its model reader, for the\n"
    "build's own tests\n"
    "(default: the module's folder).\n"
    ".TP\n.B NO_COLOR\n"
    "When set, the progress line on a terminal is not coloured.\n"
    ".TP\n.B TERM\n"
    "The progress line is redrawn in place only on a terminal whose\n.B TERM\nis set and is not\n.BR dumb ;\n"
    "anywhere else a few plain lines are printed instead.\n";

// Each limit on what an input may cost, with the variable that raises it.
std::string budget_entries() {
    // \(ha is roff's name for a caret, so the multipliers print as 1024^2 and 1024^3.
    std::string text =
        ".PP\nEach of the variables below sets a limit on what one input may cost, so that a hostile or\n"
        "mistaken file is refused with a message naming the limit and its variable instead of exhausting\n"
        "memory or time; a whole number, with K, M or G after it for 1024, 1024\\(ha2 or 1024\\(ha3 times it.\n";
    // The entries follow budgets::all(), so a limit added there appears on the page with its
    // variable and default, without a change here.
    for (const budgets::budget* each : budgets::all())
        text += ".TP\n" + bold(each->variable) + "\nThe limit of " + literal(each->unit) + " for " + literal(each->what) +
                " (default " + std::to_string(each->default_limit) + ").\n";
    return text;
}

// .RS and .RE indent the commands, and .br keeps two commands of one example on separate lines;
// without it roff would fill them into one.
const char* const examples =
    ".SH EXAMPLES\n"
    "Capture a model at the default 24 columns by 13 rows, with a contact sheet of every view:\n"
    ".PP\n.RS\n.B gyrolume capture model.obj \\-o model.mov \\-\\-sheet model\\-sheet.png\n.RE\n"
    ".PP\n"
    "Capture several models into one folder, going on past a model that fails:\n"
    ".PP\n.RS\n.B gyrolume capture a.obj b.glb c.ply \\-o movies/\n.RE\n"
    ".PP\n"
    "Capture a catalogue on every core, one capture per model, running again only what failed:\n"
    ".PP\n.RS\n.B parallel \\-\\-joblog captures.log \\-\\-resume\\-failed gyrolume capture {} \\-o movies/ ::: models/*.obj\n.RE\n"
    ".PP\n"
    "A stereo movie of the upper half of the orbit, then a page that plays it:\n"
    ".PP\n.RS\n.B gyrolume capture \\-o pair.mov \\-\\-stereo cross \\-\\-rows 7 \\-\\-upper\\-hemisphere\n.br\n"
    ".B gyrolume view pair.mov \\-\\-open\n.RE\n"
    ".PP\n"
    "A turntable's 36 photos into an object movie, then into a page for a web site:\n"
    ".PP\n.RS\n.B gyrolume convert shoot/ \\-o spin.mov \\-\\-columns 36\n.br\n"
    ".B gyrolume view spin.mov \\-\\-web site\n.RE\n"
    ".PP\n"
    "A captured model's web folder whose markers follow the points of spots.json in every view:\n"
    ".PP\n.RS\n.B gyrolume capture model.obj \\-o model.mov\n.br\n"
    ".B gyrolume view model.mov \\-\\-web site \\-\\-hotspots spots.json\n.RE\n"
    ".PP\n"
    "Three turns at 0, 20 and 40 degrees above the table, straight to a page:\n"
    ".PP\n.RS\n.B gyrolume view shoot/ \\-\\-columns 36 \\-\\-rows 3 \\-\\-tilt 0:40 \\-o spin.html\n.RE\n"
    ".PP\n"
    "Turn a linear movie of 4 rows by 12 columns of views into an object movie and show its record:\n"
    ".PP\n.RS\n.B gyrolume convert views.mov object.mov \\-\\-rows 4 \\-\\-columns 12\n.br\n"
    ".B gyrolume info object.mov\n.RE\n";

}  // namespace

// \& is a zero-width character: text starting with .mov would otherwise be read as a request and
// not printed. It is inserted after the loop, which would have escaped its backslash. Only the
// first character is guarded, so this covers text of one line.
std::string roff_text(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\e") : std::string(1, c);
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string manual_page(const std::vector<command_reference>& commands, const std::string& version,
                        const std::string& module_folder) {
    // The first entry stands for the program itself and must exist, since front() on an empty
    // vector is undefined. The subcommands start at index 1 in both loops below.
    const command_reference& program = commands.front();
    std::string page = ".TH GYROLUME 1 \"\" \"gyrolume " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\ngyrolume \\- " + roff_text(program.description) + "\n";
    page += ".SH SYNOPSIS\n";
    for (std::size_t i = 1; i < commands.size(); ++i) page += synopsis(commands[i]) + ".br\n";
    page += bold("gyrolume") + " " + bold("--version") + "\n";
    page += ".SH DESCRIPTION\n" + std::string(description);
    page += ".SH OPTIONS\n";
    for (const option_reference& option : program.options) page += entry(option);
    page += ".SH SUBCOMMANDS\n";
    for (std::size_t i = 1; i < commands.size(); ++i) {
        // The full stop is added without the check that entry makes, so a command's description
        // has to come without one.
        page += ".SS " + commands[i].name + "\n" + synopsis(commands[i]) + ".PP\n" + roff_text(commands[i].description) + ".\n";
        for (const option_reference& option : commands[i].options) page += entry(option);
    }
    page += ".SH EXIT STATUS\n";
    for (const exit_code_entry& code : exit_codes())
        page += ".TP\n.B " + std::to_string(int(code.code)) + "\n" + roff_text(code.meaning) + ": " +
                roff_text(code.detail) + ".\n";
    page += environment;
    page += budget_entries();
    page += ".SH FILES\n";
    page += ".TP\n" + italic(module_folder + "/Gyrolume10.so") + "\n"
            "The plug-in module, relative to the folder of the\n.B gyrolume\nexecutable.\n"
            ".TP\n" + italic(module_folder + "/libgyrolume_win32.so") + "\n"
            "The few Windows calls the module makes, shared by the module and the program.\n"
            ".TP\n" + italic(module_folder + "/libgyrolume_decoding.so") + "\n"
            "Decoding with libavcodec, loaded only to decode frames of codecs other than Photo-JPEG and PNG\n"
            "and photos other than JPEG and PNG. Without it, or without the libavcodec, libavformat and\n"
            "libswscale packages it needs (suggested by the package, not installed with it), such a movie's\n"
            "page or such a photo is refused with a message naming the packages; everything else works.\n"
            ".TP\n" + italic(module_folder + "/libgyrolume_model_reading.so") + "\n"
            "Model reading with assimp, loaded only to read a model file. Without it, or without the\n"
            "assimp package, a capture of a model file fails with a message naming the package; a capture\n"
            "of the built-in scene works.\n"
            ".TP\n" + italic(module_folder + "/gyrolume-model-reader") + "\n"
            "Reads each model file, through the model-reading library, in a process of its own: a model\n"
            "file on which the model library crashes or loops fails alone, with a message naming it.\n";
    page += examples;
    // Not hyphenated: the paths are to be copied as they are.
    return page + ".SH SEE ALSO\n.nh\n"
                  "The guides for capturing models, photos, the browser player, catalogues and the limits: " +
           roff_text(guides_location()) + ".\n";
}

}  // namespace gyrolume_cli
