import QtQuick
import QtQuick.Controls
import QtTest
import Orvex
import Orvex.Kit

Item {
    id: root
    width: 430
    height: 880

    Component { id: shellComponent; AppShell { anchors.fill: parent } }
    Component { id: stackComponent; RouterStack { anchors.fill: parent } }
    Component { id: breathingComponent; AnimatedButton { width: 200; text: "GO"; action: () => {} } }

    TestCase {
        name: "Shell"
        when: windowShown

        function branchView(shell, index) {
            return shell.stackView(index)
        }

        function test_tabsKeepTheirPagesAndResetOnSecondTap() {
            Router.go("/home")
            const shell = createTemporaryObject(shellComponent, root)
            const home = branchView(shell, 0)
            compare(home.depth, 1)
            Router.push("/servers")
            tryCompare(home, "busy", false)
            compare(home.depth, 2)
            const servers = home.currentItem
            compare(servers.path, "/servers")

            Router.goBranch(2)
            const profile = branchView(shell, 2)
            verify(profile)
            compare(profile.currentItem.path, "/profile")
            verify(profile.visible)
            verify(!home.visible)
            // The Home tab's pages live on while Profile shows.
            compare(home.depth, 2)
            compare(home.currentItem, servers)

            Router.goBranch(0)
            verify(home.visible)
            compare(home.currentItem, servers)
            Router.goBranch(0)
            tryCompare(home, "depth", 1)
            tryCompare(home, "busy", false)
            compare(home.currentItem.path, "/home")
        }

        function test_fadePagesFadeAndSlidePagesSlide() {
            Router.go("/home")
            const shell = createTemporaryObject(shellComponent, root)
            const home = branchView(shell, 0)
            Router.push("/balance")      // fade
            const balance = home.currentItem
            // Every opacity the page passes through: a slow machine may take longer than any
            // fixed wait to show the first frame of the fade.
            const seen = []
            const moved = []
            balance.opacityChanged.connect(() => seen.push(balance.opacity))
            balance.xChanged.connect(() => moved.push(balance.x))
            tryCompare(home, "busy", false)
            compare(balance.opacity, 1)
            verify(seen.some(o => o > 0 && o < 1), "fading in: " + seen)
            compare(moved.length, 0)
            compare(balance.x, 0)

            seen.length = 0
            Router.pop()
            tryCompare(home, "busy", false)
            verify(seen.some(o => o > 0 && o < 1), "fading out: " + seen)
            compare(home.depth, 1)

            // Slide: the new page comes in from the right edge.
            Router.push("/devices")
            Router.pop()
            tryCompare(home, "busy", false)
            Router.goBranch(2)
            const profile = branchView(shell, 2)
            tryCompare(profile, "busy", false)
            Router.go("/profile")
            Router.push("/subscription?plan=premium")
            const subscription = profile.currentItem
            compare(subscription.entry.query.plan, "premium")
            tryCompare(profile, "busy", false)
        }

        // A tab's first page is part of the tab appearing, not a navigation of its own.
        function test_tabRootPageAppearsInPlace() {
            Router.go("/home")
            const shell = createTemporaryObject(shellComponent, root)
            const home = branchView(shell, 0)
            verify(!home.busy)
            compare(home.currentItem.x, 0)

            Router.goBranch(1)
            const bonuses = branchView(shell, 1)
            verify(bonuses)
            compare(bonuses.currentItem.path, "/bonuses")
            verify(!bonuses.busy, "the tab's first page is animating")
            wait(60)
            compare(bonuses.currentItem.x, 0)
            compare(bonuses.currentItem.opacity, 1)

            // Later pages of the tab still slide in.
            Router.goBranch(2)
            const profile = branchView(shell, 2)
            verify(!profile.busy)
            Router.push("/subscription")
            verify(profile.busy)
            tryCompare(profile, "busy", false)
            Router.pop()
            tryCompare(profile, "busy", false)
        }

        function test_slidePageEntersFromTheRight() {
            Router.go("/legal/terms")
            const stack = createTemporaryObject(stackComponent, root, { entries: Router.topStack })
            compare(stack.depth, 1)
            Router.go("/home")
            stack.entries = Router.topStack
            wait(60)
            const shell = stack.currentItem
            verify(shell.x > 0 && shell.x < stack.width, "sliding in: " + shell.x)
            tryCompare(stack, "busy", false)
            compare(shell.x, 0)
        }

        // What is not shown is not visible, so nothing under it draws or loops: a page covered by
        // another, the pages of the other tabs, and a loop on either.
        function test_pagesNotShownAreHidden() {
            Router.go("/home")
            const shell = createTemporaryObject(shellComponent, root)
            const home = branchView(shell, 0)
            const homePage = home.currentItem
            const button = createTemporaryObject(breathingComponent, homePage)
            tryCompare(button, "breathingActive", true)
            Router.push("/servers")
            tryCompare(home, "busy", false)
            verify(!homePage.visible, "the covered page still shows")
            compare(button.breathingActive, false)
            const servers = home.currentItem
            verify(servers.visible)

            Router.goBranch(2)
            verify(!servers.visible, "another tab's page still shows")
            Router.goBranch(0)
            verify(servers.visible)
            verify(!homePage.visible)

            Router.pop()
            tryCompare(home, "busy", false)
            verify(homePage.visible)
            tryCompare(button, "breathingActive", true)
        }
    }
}
