// An anchor for bench/capture: Mesa's llvmpipe drawing the knot of bench/knot.py with several
// OpenGL ES contexts in one process, through EGL without a window (the surfaceless platform),
// each context on a thread of its own drawing its share of a turntable's views into a frame
// buffer and reading every view back, as a capture needs its pixels. Light per vertex (a key
// light and a little ambient), the vertices' own colours, no textures, no shadows, one sample
// a pixel: the plainest way a GPU driver on the processors draws the same views.
// Usage: llvmpipe_knot KNOT.ply WIDTHxHEIGHT COLUMNS ROWS CONTEXTS
// Prints: "<views> views in <seconds> s (<views/s> views/s), <contexts> contexts, renderer <name>".
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The stride of 9 floats is repeated in read_knot and in the attribute pointers main sets; a
// change of layout has to reach all of them.
struct mesh {
    std::vector<float> vertices;  // x, y, z, nx, ny, nz, r, g, b a vertex
    std::vector<std::uint32_t> indices;
};

// Ends the whole process, also when a context's thread calls it, so callers need no path for going
// on after a failure.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "llvmpipe_knot: %s\n", message.c_str());
    std::exit(1);
}

// The binary PLY bench/knot.py writes: float x, y, z and uchar red, green, blue a vertex; faces
// as a uchar count of 3 and three ints. Normals made from the faces, weighted by their area.
mesh read_knot(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot open ") + path);
    std::string line;
    std::size_t vertex_count = 0, face_count = 0;
    // Keeps the two element counts and skips the other header lines. The loop stops just past
    // end_header, where the binary data begins.
    while (std::getline(in, line) && line != "end_header") {
        std::istringstream words(line);
        std::string word, kind;
        words >> word >> kind;
        if (word == "element" && kind == "vertex") words >> vertex_count;
        if (word == "element" && kind == "face") words >> face_count;
    }
    // A file that ends before end_header leaves the stream failed. A count that is missing stays 0
    // and is refused, and the upper bounds keep a broken header from asking for a huge allocation.
    if (!in || vertex_count == 0 || face_count == 0 || vertex_count > 10'000'000 || face_count > 20'000'000)
        fail(std::string("not a knot of bench/knot.py: ") + path);
    mesh m;
    // Zeroed because the face loop below adds into the normals.
    m.vertices.assign(vertex_count * 9, 0);
    for (std::size_t i = 0; i < vertex_count; ++i) {
        float p[3];
        unsigned char c[3];
        // Read in two parts because the file packs a vertex into 15 bytes, while a struct of the
        // same fields would be padded to 16.
        in.read(reinterpret_cast<char*>(p), sizeof p);
        in.read(reinterpret_cast<char*>(c), sizeof c);
        for (int k = 0; k < 3; ++k) m.vertices[i * 9 + k] = p[k], m.vertices[i * 9 + 6 + k] = c[k] / 255.0f;
    }
    m.indices.reserve(face_count * 3);
    for (std::size_t f = 0; f < face_count; ++f) {
        unsigned char count = 0;
        std::int32_t v[3];
        in.read(reinterpret_cast<char*>(&count), 1);
        in.read(reinterpret_cast<char*>(v), sizeof v);
        // A failed stream stays failed, so this also catches a file cut short among its vertices.
        if (!in || count != 3) fail(std::string("not a knot of bench/knot.py: ") + path);
        for (int k = 0; k < 3; ++k) {
            // Has to come before the indices address the vertices below and before they are handed
            // to OpenGL.
            if (v[k] < 0 || std::size_t(v[k]) >= vertex_count) fail(std::string("a face names no vertex in ") + path);
            m.indices.push_back(std::uint32_t(v[k]));
        }
        const float* a = &m.vertices[std::size_t(v[0]) * 9];
        const float* b = &m.vertices[std::size_t(v[1]) * 9];
        const float* c = &m.vertices[std::size_t(v[2]) * 9];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges is twice as long as the face's area, so adding it
        // unscaled gives larger faces more weight. The sum is brought to length 1 in the vertex
        // shader.
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) m.vertices[std::size_t(v[k]) * 9 + 3 + j] += n[j];
    }
    return m;
}

// abs lights both sides of a surface alike, so the winding of the faces does not matter. A normal
// along the light gives 0.25 + 0.85 = 1.10 times the colour, which the 8-bit buffer clamps at 1;
// one at right angles to it gives 0.25.
const char* vertex_shader = R"(#version 300 es
uniform mat4 view_projection;
uniform vec3 towards_light;
in vec3 position;
in vec3 normal;
in vec3 colour;
out vec3 lit;
void main() {
    vec3 n = normalize(normal);
    lit = colour * (0.25 + 0.85 * abs(dot(n, towards_light)));
    gl_Position = view_projection * vec4(position, 1.0);
})";
// GLSL ES has no default float precision in fragment shaders, so the precision line is required.
const char* fragment_shader = R"(#version 300 es
precision mediump float;
in vec3 lit;
out vec4 colour;
void main() { colour = vec4(lit, 1.0); })";

// Needs a context current on the calling thread. A shader that does not compile ends the program
// with the driver's log, cut to what fits in 1024 bytes.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        fail(std::string("shader: ") + log);
    }
    return shader;
}

// Column-major 4 × 4: a perspective projection times a camera orbiting the origin.
void orbit_matrix(float pan, float tilt, float distance, float aspect, float out[16]) {
    // Pan 0 and tilt 0 put the eye on the +z axis; pan turns it towards +x and tilt lifts it
    // towards +y.
    const float eye[3] = {distance * std::cos(tilt) * std::sin(pan), distance * std::sin(tilt), distance * std::cos(tilt) * std::cos(pan)};
    float f[3] = {-eye[0], -eye[1], -eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& x : f) x /= fl;
    const float up[3] = {0, 1, 0};  // the tilt stays short of the poles
    // s points right, u up and f forward. Before scaling, s is cos(tilt) long, which would be 0 at
    // a pole and leave nothing to divide by.
    float s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (float& x : s) x /= sl;
    // Already of length 1, as the cross product of two unit vectors at right angles.
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    // Each group of four is a column, so the rows are s, u and -f: OpenGL's camera looks down -z.
    float view[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    // The last column moves the eye to the origin: minus the dot product of each axis with the
    // eye. The third has the opposite sign because its axis is -f.
    view[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    view[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    view[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
    // Near and far follow the distance: 13 gives 0.65 and 39. The vertical field of view is 0.6
    // radians, so focal is 1 / tan(0.3), about 3.23.
    const float near = distance * 0.05f, far = distance * 3, focal = 1 / std::tan(0.5f * 0.6f);
    const float projection[16] = {focal / aspect, 0, 0, 0, 0, focal, 0, 0, 0, 0, (far + near) / (near - far), -1,
                                  0, 0, 2 * far * near / (near - far), 0};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            // The projection stands on the left, so a vertex goes through the view first.
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * view[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 6 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        fail("usage: llvmpipe_knot KNOT.ply WIDTHxHEIGHT COLUMNS ROWS CONTEXTS");
    const int columns = std::atoi(argv[3]), rows = std::atoi(argv[4]), contexts = std::atoi(argv[5]);
    if (columns <= 0 || rows <= 0 || contexts <= 0 || contexts > 64) fail("columns, rows and contexts must be positive");
    const mesh knot = read_knot(argv[1]);

    // An extension function, which libEGL need not export, so its address is asked for at run
    // time.
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display) fail("EGL has no eglGetPlatformDisplayEXT");
    EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) fail("no surfaceless EGL display");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("EGL cannot bind OpenGL ES");
    // No surface is created from this configuration; it serves to make the contexts.
    const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_wanted, &config, 1, &configs) || configs < 1) fail("no EGL configuration for OpenGL ES 3");
    const EGLint context_wanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};

    const int views = columns * rows;
    // next_view hands out the views, ready counts the contexts that are set up, and start lets
    // them all begin drawing.
    std::atomic<int> next_view{0}, ready{0};
    std::atomic<bool> start{false};
    std::string renderer;
    std::vector<std::thread> threads;
    for (int c = 0; c < contexts; ++c)
        threads.emplace_back([&, c] {
            // EGL keeps the bound API per thread, and a new thread starts with OpenGL ES, so the
            // call to eglBindAPI need not be repeated here.
            EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
            if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
                fail("cannot make an OpenGL ES 3 context current without a surface");
            // Written by one thread and read by main after the joins, so the string needs no lock.
            if (c == 0) renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            GLuint frame, colour, depth;
            glGenFramebuffers(1, &frame);
            glBindFramebuffer(GL_FRAMEBUFFER, frame);
            glGenRenderbuffers(1, &colour);
            glBindRenderbuffer(GL_RENDERBUFFER, colour);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) fail("frame buffer incomplete");
            const GLuint program = glCreateProgram();
            glAttachShader(program, compile(GL_VERTEX_SHADER, vertex_shader));
            glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment_shader));
            // Locations take effect at the next link, so they are bound before it. 0, 1 and 2
            // follow the order of the fields in a vertex, on which the pointer loop below relies.
            glBindAttribLocation(program, 0, "position");
            glBindAttribLocation(program, 1, "normal");
            glBindAttribLocation(program, 2, "colour");
            glLinkProgram(program);
            glUseProgram(program);
            GLuint buffers[2];
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(knot.vertices.size() * sizeof(float)), knot.vertices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(knot.indices.size() * sizeof(std::uint32_t)), knot.indices.data(),
                         GL_STATIC_DRAW);
            for (GLuint a = 0; a < 3; ++a) {
                glEnableVertexAttribArray(a);
                // With a buffer bound, the pointer is a byte offset into it: 0, 12 and 24 in a
                // stride of 36.
                glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<const void*>(a * 3 * sizeof(float)));
            }
            const float light[3] = {0.4f, 0.8f, 0.45f};
            const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
            // Sets the uniform of the program in use, so it has to follow glUseProgram. The light
            // is scaled to length 1 because the shader takes the dot product as a cosine.
            glUniform3f(glGetUniformLocation(program, "towards_light"), light[0] / length, light[1] / length, light[2] / length);
            const GLint matrix = glGetUniformLocation(program, "view_projection");
            glEnable(GL_DEPTH_TEST);
            glViewport(0, 0, width, height);
            glClearColor(0.13f, 0.14f, 0.16f, 1);
            // One buffer a thread, overwritten by each view. RGBA rows are a multiple of 4 bytes,
            // so OpenGL's default pack alignment adds no padding.
            std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
            ++ready;
            while (!start) std::this_thread::yield();
            // Views are claimed one by one, so a faster context draws more of them. Each thread
            // stops at the first number not below views.
            for (int v = next_view++; v < views; v = next_view++) {
                // With 8 columns, view 10 is column 2 of row 1, and its pan is 2/8 of a turn,
                // about 1.57.
                const float pan = 6.2831853f * float(v % columns) / float(columns);
                // The rows run from about -1.54 to 1.54 radians; the 0.98 keeps them off the
                // poles, where orbit_matrix has no right-hand direction. A single row looks level
                // and avoids dividing by rows - 1 = 0.
                const float tilt = rows > 1 ? 3.1415927f * (float(v / columns) / float(rows - 1) - 0.5f) * 0.98f : 0;
                float m[16];
                orbit_matrix(pan, tilt, 13.0f, float(width) / float(height), m);
                glUniformMatrix4fv(matrix, 1, GL_FALSE, m);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glDrawElements(GL_TRIANGLES, GLsizei(knot.indices.size()), GL_UNSIGNED_INT, nullptr);
                // Reading into memory waits until the view is drawn, so the measured time includes
                // the rendering without a glFinish.
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            }
            // OpenGL holds an error until it is asked for, so one check here covers the set-up and
            // all views of this thread.
            if (glGetError() != GL_NO_ERROR) fail("OpenGL ES reported an error");
            // Released first, because EGL puts off destroying a context while it is current.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        });
    // Timed from when every context is made and holds the knot, as a capture's views are.
    while (ready < contexts) std::this_thread::yield();
    // Read before start is set, so that no drawing goes untimed.
    const auto begin = std::chrono::steady_clock::now();
    start = true;
    // The time runs until the last thread has ended, so it includes the slowest context and the
    // destruction of the contexts.
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Only after the joins, since the threads use the display until they end.
    eglTerminate(display);
    std::printf("%d views in %.3f s (%.1f views/s), %d contexts, renderer %s\n", views, seconds, views / seconds, contexts,
                renderer.c_str());
    return 0;
}
