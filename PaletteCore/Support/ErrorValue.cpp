#include "PaletteCore/Support/ErrorValue.hpp"

#include <exception>
#include <new>
#include <system_error>

namespace vexmoor {

ErrorValue ErrorValue::current() {
    try {
        throw;
    } catch (const TransferableError& error) {
        return error.errorValue();
    } catch (const std::filesystem::filesystem_error& error) {
        return of(error);
    } catch (const std::system_error& error) {
        return of(error);
    } catch (const std::invalid_argument& error) {
        return of(error);
    } catch (const std::out_of_range& error) {
        return of(error);
    } catch (const std::length_error& error) {
        return of(error);
    } catch (const std::domain_error& error) {
        return of(error);
    } catch (const std::logic_error& error) {
        return of(error);
    } catch (const std::range_error& error) {
        return of(error);
    } catch (const std::overflow_error& error) {
        return of(error);
    } catch (const std::underflow_error& error) {
        return of(error);
    } catch (const std::runtime_error& error) {
        return of(error);
    } catch (const std::bad_alloc& error) {
        return of(error);
    } catch (const std::exception& error) {
        return of(std::runtime_error(error.what()));
    } catch (...) {
        return of(std::runtime_error("an exception that is no std::exception"));
    }
}

void ErrorValue::raise() const { held_->raise(); }

namespace detail {

std::string filesystemErrorArgument(const std::filesystem::filesystem_error& error) {
    // The system_error part holds "argument: reason"; what() adds a prefix
    // and the paths.
    std::string text = error.std::runtime_error::what();
    const std::string reason = ": " + error.code().message();
    if (text.ends_with(reason)) text.resize(text.size() - reason.size());
    return text;
}

}  // namespace detail

}  // namespace vexmoor
