// A bounded channel with one sender and one receiver: the only road by which
// decoded video pictures reach the GUI thread. The sender (video thread) waits
// while the channel is full; the receiver (GUI thread) never waits when it
// polls. Either end may be dropped on its own thread at any time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace corvind::video {

namespace detail {
template <class T>
struct ChannelBox {
  std::mutex lock;                  // guards everything below
  std::condition_variable changed;  // a message was taken, or an end was dropped
  std::condition_variable arrived;  // a message was sent, or the sender was dropped
  std::deque<T> queue;
  std::size_t capacity = 0;
  bool receiver_gone = false;
  bool sender_gone = false;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelBox<T>> box) : box_(std::move(box)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  ~Sender() {
    if (!box_) return;
    std::lock_guard guard(box_->lock);
    box_->sender_gone = true;
    box_->arrived.notify_all();
  }

  // Waits while the channel is full. False (and the message dropped) once the
  // receiver is gone, also when it goes while this waits.
  bool send(T message) {
    std::unique_lock guard(box_->lock);
    box_->changed.wait(guard,
                       [&] { return box_->receiver_gone || box_->queue.size() < box_->capacity; });
    if (box_->receiver_gone) return false;
    box_->queue.push_back(std::move(message));
    box_->arrived.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelBox<T>> box_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelBox<T>> box) : box_(std::move(box)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!box_) return;
    std::lock_guard guard(box_->lock);
    box_->receiver_gone = true;
    box_->queue.clear();
    box_->changed.notify_all();
  }

  // The oldest waiting message, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard guard(box_->lock);
    return take();
  }

  // Waits for a message; none once the sender is gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock guard(box_->lock);
    box_->arrived.wait(guard, [&] { return box_->sender_gone || !box_->queue.empty(); });
    return take();
  }

  std::size_t waiting() const {
    std::lock_guard guard(box_->lock);
    return box_->queue.size();
  }

 private:
  std::optional<T> take() {
    if (box_->queue.empty()) return std::nullopt;
    std::optional<T> message(std::move(box_->queue.front()));
    box_->queue.pop_front();
    box_->changed.notify_one();
    return message;
  }

  std::shared_ptr<detail::ChannelBox<T>> box_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  auto box = std::make_shared<detail::ChannelBox<T>>();
  box->capacity = capacity;
  return {Sender<T>(box), Receiver<T>(box)};
}

}  // namespace corvind::video
