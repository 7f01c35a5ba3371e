#pragma once

// Runs the build of a widget's contents without nesting: reading a list
// during the build may reload it, and its change signal asks for a build
// again; that call does not build inside the running pass but makes it run
// once more after it.
class RebuildGuard
{
public:
    template <typename Build>
    void run(Build &&build)
    {
        if (m_building) {
            m_again = true;
            return;
        }
        m_building = true;
        do {
            m_again = false;
            build();
        } while (m_again);
        m_building = false;
    }

private:
    bool m_building = false;
    bool m_again = false;
};
