// The programs' module definitions reach the linker: a program exports the
// names its EXPORTS section lists and nothing else, and the C runtime it
// is linked with stays inside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace
{
struct Symbols
{
    std::set<std::string> exported; // defined in the dynamic symbol table
    std::set<std::string> local;    // defined, not exported
};

Symbols symbolsOf(const std::string& program)
{
    Symbols s;
    auto run = [](const std::string& command, std::set<std::string>* out) {
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr) << command;
        char line[512];
        while (fgets(line, sizeof line, p))
        {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            // "value type name", the value blank for undefined symbols
            size_t space = text.rfind(' ');
            if (space != std::string::npos && space >= 1)
                out->insert(text.substr(space - 1, 1) + " " + text.substr(space + 1));
        }
        EXPECT_EQ(pclose(p), 0) << command;
    };
    run("nm -D --defined-only '" + program + "'", &s.exported);
    run("nm --defined-only '" + program + "'", &s.local);
    return s;
}

bool has(const std::set<std::string>& syms, const std::string& name)
{
    for (const std::string& s : syms)
        if (s.substr(2) == name)
            return true;
    return false;
}
} // namespace

TEST(ModuleDefinition, LauncherExportsItsWindowProcedures)
{
    Symbols s = symbolsOf(QM20SET);
    std::set<std::string> names;
    for (const std::string& e : s.exported)
        if (e[0] == 'T')
            names.insert(e.substr(2));
    EXPECT_EQ(names, (std::set<std::string>{"LOGODLGPROC", "SETUPWNDPROC"}));
}

TEST(ModuleDefinition, ToolExportsNoFunction)
{
    Symbols s = symbolsOf(TXOS2INS);
    for (const std::string& e : s.exported)
        EXPECT_NE(e[0], 'T') << e;
}

TEST(ModuleDefinition, RuntimeNamesStayInsideTheProgram)
{
    for (const char* program : {QM20SET, TXOS2INS, QM20INST})
    {
        Symbols s = symbolsOf(program);
        for (const char* name : {"fopen", "itoa", "atoi"})
        {
            EXPECT_FALSE(has(s.exported, name)) << program << " exports " << name;
            EXPECT_TRUE(s.local.count(std::string("t ") + name)) << program << " lacks a local " << name;
        }
    }
}
