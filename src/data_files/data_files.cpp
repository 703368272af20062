// data_files.cpp: taking the font file and the help picture in, proving them in the program's
// own form, and loading the proven bytes from memory; unusable ones come back as null.
#include "data_files.h"

#include "own_form.h"

#include <allegro/internal/aintern.h>

#include <cstdint>
#include <cstring>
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
    {FONT_FILE, FONT_FILE_MAX_BYTES, starts_as_font_file, font_form_is_proven, decode_fonts,
     "fonts"},
    {HELP_PICTURE_FILE, PICTURE_FILE_MAX_BYTES, starts_as_picture, picture_form_is_proven,
     decode_picture, "picture"},
};
static_assert(DATA_FILE_FONTS == 0 && DATA_FILE_HELP_PICTURE == 1, "DATA_FILES's order");

// The last file of each kind that a trial proved in this run, by all its bytes, and its form:
// the same bytes again need no second trial. Only the same bytes are known again; a hash of them
// could be matched by other bytes made to match it. A file longer than KNOWN_FILE_MAX_BYTES (a
// font file with large objects after its fonts) is not held for the run: it is tried at every
// load.
const size_t KNOWN_FILE_MAX_BYTES = PICTURE_FILE_MAX_BYTES;
static struct {
    bool known;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> form;
} known_files[DATA_FILE_KINDS];

// A file taken in: its bytes, and either its proven form or its trial (null where none could be
// started).
struct Proof {
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> form;
    bool proven;
    Trial *trial;
};

// Reads the kind's file once. Bytes in the program's form are proven as they are, bytes proven
// before by their form; any others go to their trial.
static Proof take_in(DataFileKind kind)
{
    const DataFileFacts &file = DATA_FILES[kind];
    Proof proof = {{}, {}, false, nullptr};
    std::vector<unsigned char> bytes;
    if (!read_regular_file(file.name, file.max_bytes, bytes) || !file.starts_right(bytes))
        return proof;
    if (file.form_is_proven(bytes.data(), bytes.size())) {
        proof.form = std::move(bytes);
        proof.proven = true;
    } else if (known_files[kind].known && known_files[kind].bytes == bytes) {
        proof.form = known_files[kind].form;
        proof.proven = true;
    } else {
        proof.trial = start_trial(kind, bytes);
        if (bytes.size() <= KNOWN_FILE_MAX_BYTES)
            proof.bytes = std::move(bytes);
    }
    return proof;
}

// The child's output counts only where the parser proves it.
static bool finish(DataFileKind kind, Proof &proof, std::vector<unsigned char> &form)
{
    if (!proof.proven && proof.trial) {
        std::vector<unsigned char> output, bytes = std::move(proof.bytes);
        if (trial_output(proof.trial, output) &&
            DATA_FILES[kind].form_is_proven(output.data(), output.size())) {
            if (!bytes.empty())
                known_files[kind] = {true, std::move(bytes), output};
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

// Proven bytes, read by the library's loaders from the program's memory: a packfile of the
// library's over them, which reads no further than they go.
struct MemoryRead {
    const unsigned char *data;
    long size, at;
};

static int memory_getc(void *userdata)
{
    MemoryRead &m = *static_cast<MemoryRead *>(userdata);
    return m.at < m.size ? m.data[m.at++] : EOF;
}

static int memory_ungetc(int c, void *userdata)
{
    MemoryRead &m = *static_cast<MemoryRead *>(userdata);
    if (m.at == 0 || m.data[m.at - 1] != c)
        return EOF;
    m.at--;
    return c;
}

static long memory_fread(void *p, long n, void *userdata)
{
    MemoryRead &m = *static_cast<MemoryRead *>(userdata);
    const long given = n < m.size - m.at ? n : m.size - m.at;
    std::memcpy(p, m.data + m.at, given);
    m.at += given;
    return given;
}

static int memory_fseek(void *userdata, int offset)
{
    MemoryRead &m = *static_cast<MemoryRead *>(userdata);
    if (offset < 0 || offset > m.size - m.at)
        return -1;
    m.at += offset;
    return 0;
}

static int memory_putc(int, void *) { return EOF; }
static long memory_fwrite(const void *, long, void *) { return 0; }
static int memory_feof(void *userdata)
{
    const MemoryRead &m = *static_cast<MemoryRead *>(userdata);
    return m.at >= m.size;
}
static int memory_ferror(void *) { return 0; }
static int memory_fclose(void *) { return 0; }

static const PACKFILE_VTABLE MEMORY_READ = {memory_fclose, memory_getc, memory_ungetc,
                                            memory_fread,  memory_putc, memory_fwrite,
                                            memory_fseek,  memory_feof, memory_ferror};

// The library's own loader of a font object, as load_datafile calls it.
static void *(*font_object_loader())(PACKFILE *, long)
{
    for (int i = 0; i < MAX_DATAFILE_TYPES; i++) {
        if (_datafile_type[i].type == DAT_FONT)
            return _datafile_type[i].load;
    }
    return nullptr;
}

// A packfile over memory holds no chunks, so the fonts are loaded as load_datafile loads the
// objects of a file in the form: each by the library's font loader, over its chunk, into an
// object list of the library's own allocation, which unload_datafile frees.
static DATAFILE *load_font_form(const std::vector<unsigned char> &form)
{
    void *(*load)(PACKFILE *, long) = font_object_loader();
    DATAFILE *data =
        static_cast<DATAFILE *>(_al_malloc(sizeof(DATAFILE) * (FONT_OBJECTS_NEEDED + 1)));
    if (!load || !data) {
        _al_free(data);
        return nullptr;
    }
    for (int i = 0; i <= FONT_OBJECTS_NEEDED; i++)
        data[i] = {nullptr, DAT_END, 0, nullptr};
    // The form's objects follow its two magics and its count; each is its type and its chunk's
    // two sizes, then the chunk.
    size_t at = 12;
    for (int i = 0; i < FONT_OBJECTS_NEEDED; i++) {
        const long size = static_cast<long>(big_endian(form, at + 4));
        at += 12;
        MemoryRead chunk = {form.data() + at, size, 0};
        PACKFILE *f = pack_fopen_vtable(&MEMORY_READ, &chunk);
        void *font = f ? load(f, size) : nullptr;
        if (f)
            pack_fclose(f);
        if (!font) {
            unload_datafile(data);
            return nullptr;
        }
        data[i] = {font, DAT_FONT, size, nullptr};
        at += size;
    }
    return data;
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
    return proven ? load_font_form(form) : nullptr;
}

BITMAP *load_help_picture()
{
    std::vector<unsigned char> form;
    if (!prove_file(DATA_FILE_HELP_PICTURE, form))
        return nullptr;
    MemoryRead picture = {form.data(), static_cast<long>(form.size()), 0};
    PACKFILE *f = pack_fopen_vtable(&MEMORY_READ, &picture);
    if (!f)
        return nullptr;
    BITMAP *loaded = load_bmp_pf(f, nullptr);
    pack_fclose(f);
    return loaded;
}
