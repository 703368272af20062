// data_files.cpp: taking the font file and the help picture in, proving them in the program's
// own form, and loading the proven bytes; unusable ones come back as null.
#include "data_files.h"

#include "own_form.h"
#include "private_copy.h"

#include <cstdint>
#include <utility>

const char FONT_FILE[] = "fonts.dat";
const char HELP_PICTURE_FILE[] = "hilf.bmp";

// The object list ends with a DAT_END entry, so the loop stops at the first that is no font.
bool holds_fonts(const DATAFILE *data)
{
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        if (data[i].type != DAT_FONT || !data[i].dat)
            return false;
    }
    return true;
}

static uint32_t big_endian(const std::vector<unsigned char> &bytes, size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A datafile starts with the packfile's magic, packed or not; an unpacked one with the
// datafile's own after it.
static bool starts_as_font_file(const std::vector<unsigned char> &bytes)
{
    if (bytes.size() < 8)
        return false;
    const uint32_t magic = big_endian(bytes, 0);
    return magic == F_PACK_MAGIC || (magic == F_NOPACK_MAGIC && big_endian(bytes, 4) == DAT_MAGIC);
}

static bool starts_as_picture(const std::vector<unsigned char> &bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

// By DataFileKind: file, bound, magic, parser, the child's decoder, the trial's word.
const DataFileFacts DATA_FILES[DATA_FILE_KINDS] = {
    {FONT_FILE, FONT_FILE_MAX_BYTES, starts_as_font_file, font_form_is_sound, decode_fonts,
     "fonts"},
    {HELP_PICTURE_FILE, PICTURE_FILE_MAX_BYTES, starts_as_picture, picture_form_is_sound,
     decode_picture, "picture"},
};
static_assert(DATA_FILE_FONTS == 0 && DATA_FILE_HELP_PICTURE == 1, "DATA_FILES's order");

// The last file of each kind that a trial proved in this run, by the length and the FNV-1a hash
// of its bytes, and its form: the same bytes again need no second trial. Bytes that only share
// the hash would get a form proven for others, which harms nothing; the file's bytes are not
// held for the run.
static struct {
    bool known;
    size_t size;
    uint64_t hash;
    std::vector<unsigned char> form;
} known_files[DATA_FILE_KINDS];

static uint64_t hash_of(const std::vector<unsigned char> &bytes)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 0x100000001b3u;
    return hash;
}

// A file taken in: the hash of its bytes, and either its proven form or its trial, started on
// the private copy of the bytes (null where it could not be started).
struct Proof {
    size_t size;
    uint64_t hash;
    std::vector<unsigned char> form;
    bool proven;
    Trial *trial;
};

// Reads the kind's file once. Bytes in the program's form are proven as they are, bytes proven
// before by their form; any others go into the private folder for their trial.
static Proof take_in(DataFileKind kind)
{
    remove_private_folder_at_the_end();
    const DataFileFacts &file = DATA_FILES[kind];
    Proof proof = {0, 0, {}, false, nullptr};
    std::vector<unsigned char> bytes;
    if (!read_regular_file(file.name, file.max_bytes, bytes) || !file.starts_right(bytes))
        return proof;
    if (file.form_is_sound(bytes.data(), bytes.size())) {
        proof.form = std::move(bytes);
        proof.proven = true;
        return proof;
    }
    proof.size = bytes.size();
    proof.hash = hash_of(bytes);
    if (known_files[kind].known && known_files[kind].size == proof.size &&
        known_files[kind].hash == proof.hash) {
        proof.form = known_files[kind].form;
        proof.proven = true;
    } else if (write_private_copy(file.name, bytes)) {
        proof.trial = start_trial(kind);
    }
    return proof;
}

// The child's output counts only where the parser proves it.
static bool finish(DataFileKind kind, Proof &proof, std::vector<unsigned char> &form)
{
    const DataFileFacts &file = DATA_FILES[kind];
    if (!proof.proven && proof.trial) {
        std::vector<unsigned char> output;
        const bool decoded = trial_output(proof.trial, output);
        remove_private_copy(file.name);
        if (decoded && file.form_is_sound(output.data(), output.size())) {
            known_files[kind] = {true, proof.size, proof.hash, output};
            proof.form = std::move(output);
            proof.proven = true;
        }
    }
    form = std::move(proof.form);
    return proof.proven;
}

bool prove_file(DataFileKind kind, std::vector<unsigned char> &form)
{
    Proof proof = take_in(kind);
    return finish(kind, proof, form);
}

// The font file's proof started by start_font_file_trial and not yet taken by a load.
static struct {
    bool started;
    Proof proof;
} font_proof_ahead;

void start_font_file_trial()
{
    font_proof_ahead.proof = take_in(DATA_FILE_FONTS);
    font_proof_ahead.started = true;
}

DATAFILE *load_font_file()
{
    std::vector<unsigned char> form;
    bool proven;
    if (font_proof_ahead.started) {
        font_proof_ahead.started = false;
        proven = finish(DATA_FILE_FONTS, font_proof_ahead.proof, form);
    } else {
        proven = prove_file(DATA_FILE_FONTS, form);
    }
    // The proven bytes, written as the private copy, are what the library's loader reads, by the
    // copy's name, in the private folder.
    DATAFILE *data = nullptr;
    if (proven && write_private_copy(FONT_FILE, form)) {
        if (enter_private_folder()) {
            data = load_datafile(FONT_FILE);
            leave_private_folder();
        }
        remove_private_copy(FONT_FILE);
    }
    return data;
}

BITMAP *load_help_picture()
{
    std::vector<unsigned char> form;
    BITMAP *picture = nullptr;
    if (prove_file(DATA_FILE_HELP_PICTURE, form) && write_private_copy(HELP_PICTURE_FILE, form)) {
        if (enter_private_folder()) {
            picture = load_bitmap(HELP_PICTURE_FILE, nullptr);
            leave_private_folder();
        }
        remove_private_copy(HELP_PICTURE_FILE);
    }
    return picture;
}
